// Fader thumb seen from the front, with a coloured line across its middle (R, G, B in sRGB).
#declare Extent = 1.0;
#include "studio.inc"
#include "materials.inc"
#ifndef (R) #declare R = 1; #declare G = 1; #declare B = 1; #end
#ifndef (Dim) #declare Dim = 0; #end
union {
    superellipsoid { <0.25, 0.25> scale <0.40, 0.10, 0.21> translate y * 0.1 texture { BlackPlastic } }
    #for (I, -2, 2)
        #if (I != 0)
        box { <-0.36, 0.19, 0.04 * I - 0.008>, <0.36, 0.205, 0.04 * I + 0.008> texture { Plastic(<0.18, 0.18, 0.19>) } }
        #end
    #end
    box { <-0.38, 0.19, -0.014>, <0.38, 0.207, 0.014> texture { #if (Dim) Plastic(<R, G, B> * 0.7) #else Glow(<R, G, B>) #end } }
    FaceCamera()
}
