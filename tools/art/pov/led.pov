// Panel LED in a chrome bezel. Lit = 1 lights it; R, G, B give its colour (sRGB).
#declare Extent = 1.0;
#include "studio.inc"
#include "materials.inc"
#ifndef (Lit) #declare Lit = 0; #end
#ifndef (R) #declare R = 1; #declare G = 0.1; #declare B = 0.05; #end
union {
    difference {
        cylinder { <0, 0, 0>, <0, 0.22, 0>, 0.98 }
        cylinder { <0, 0.1, 0>, <0, 0.4, 0>, 0.66 }
        texture { Chrome }
    }
    torus { 0.82, 0.16 translate y * 0.2 texture { Chrome } }
    intersection {
        sphere { <0, -0.1, 0>, 0.64 }
        plane { -y, -0.1 }
        texture { LensGlass(<R, G, B>, Lit) }
    }
    FaceCamera()
}
