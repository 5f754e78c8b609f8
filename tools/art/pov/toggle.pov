// Bat-lever toggle switch seen from the front. Up = 1 points the lever up. Mini = 1 for a short lever.
#declare Extent = 1.0;
#declare Aspect = 1.25;
#include "studio.inc"
#include "materials.inc"
#ifndef (Up) #declare Up = 1; #end
#ifndef (Mini) #declare Mini = 0; #end
#declare Tilt = (Up ? 58 : -58);
#declare Length = (Mini ? 0.75 : 1.05);
union {
    prism { linear_sweep linear_spline 0, 0.16, 7,
        #for (I, 0, 5) <0.62 * cos(radians(60 * I)), 0.62 * sin(radians(60 * I))>, #end <0.62 * cos(radians(60 * 6)), 0.62 * sin(radians(60 * 6))>
        texture { SatinChrome } }
    cylinder { <0, 0, 0>, <0, 0.34, 0>, 0.36 texture { Chrome normal { gradient y 0.3 scale 0.04 } } }
    union {
        sphere { 0, 0.18 }
        cone { <0, 0, 0>, 0.14, <0, Length, 0>, 0.085 }
        sphere { <0, Length, 0>, 0.15 }
        texture { pigment { srgb 0.85 } finish { ambient 0 diffuse 0.55 metallic specular 0.9 roughness 0.006 reflection { 0.4 metallic } } }
        rotate x * Tilt
        translate y * 0.34
    }
    FaceCamera()
}
