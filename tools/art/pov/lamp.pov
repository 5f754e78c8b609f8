// Faceted jewel pilot lamp in a knurled chrome bezel. Lit = 1 lights it; R, G, B its colour (sRGB).
#declare Extent = 1.0;
#include "studio.inc"
#include "materials.inc"
#ifndef (Lit) #declare Lit = 0; #end
#ifndef (R) #declare R = 1; #declare G = 0.1; #declare B = 0.05; #end
union {
    cylinder { <0, 0, 0>, <0, 0.35, 0>, 0.98 texture { Chrome normal { radial frequency 48 sine_wave bump_size 0.5 } } }
    torus { 0.80, 0.08 translate y * 0.35 texture { Chrome } }
    intersection {
        sphere { <0, 0.05, 0>, 0.74 }
        plane { -y, -0.3 }
        texture { LensGlass(<R, G, B>, Lit) normal { facets size 0.12 } }
    }
    FaceCamera()
}
