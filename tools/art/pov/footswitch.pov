// Stomp footswitch seen from the front: chrome hex nut and domed cap. Pressed = 1 sinks the cap.
#declare Extent = 1.0;
#include "studio.inc"
#include "materials.inc"
#ifndef (Pressed) #declare Pressed = 0; #end
#declare CapTop = (Pressed ? 0.34 : 0.62);
union {
    prism { linear_sweep linear_spline 0, 0.22, 7,
        #for (I, 0, 5) <0.84 * cos(radians(60 * I + 30)), 0.84 * sin(radians(60 * I + 30))>, #end <0.84 * cos(radians(60 * 6 + 30)), 0.84 * sin(radians(60 * 6 + 30))>
        texture { SatinChrome } }
    cylinder { <0, 0, 0>, <0, 0.30, 0>, 0.62 texture { SatinChrome } }
    torus { 0.62, 0.04 translate y * 0.30 texture { Chrome } }
    cylinder { <0, 0.2, 0>, <0, CapTop - 0.1, 0>, 0.54 texture { Chrome } }
    intersection {
        sphere { <0, CapTop - 0.75, 0>, 0.82 }
        cylinder { <0, CapTop - 0.12, 0>, <0, CapTop + 1, 0>, 0.54 }
        texture { Chrome }
    }
    #if (Pressed) texture { Chrome finish { reflection { 0.5 metallic } } } #end
    scale 0.98
    FaceCamera()
}
