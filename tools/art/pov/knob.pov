// Knob caps. Style: 0 amp 7170, 1 amp 777, 2 compressor pedal, 3 overdrive pedal, 4 booster pedal,
// 5 TIME rack, 6 FLOOD rack, 7 CIRCLE rack. Pointer at 12 o'clock, transparent around (+UA).
#declare RingOnly = 1;
#declare Extent = 1.0;
#include "studio.inc"
#ifndef (Style) #declare Style = 0; #end

#declare Satin = texture { pigment { srgb 0.06 } finish { ambient 0 diffuse 0.7 specular 0.12 roughness 0.012 reflection 0.05 } }
#declare Alu = texture { pigment { onion color_map { [0 srgb 0.68] [0.5 srgb 0.73] [1 srgb 0.68] } scale 0.014 } normal { onion 0.1 scale 0.014 } finish { ambient 0 diffuse 0.35 metallic specular 0.6 roughness 0.015 reflection { 0.35 metallic } brilliance 1.5 } }
#declare DarkAlu = texture { pigment { onion color_map { [0 srgb 0.18] [0.5 srgb 0.24] [1 srgb 0.18] } scale 0.022 } normal { onion 0.12 scale 0.022 } finish { ambient 0 diffuse 0.45 metallic specular 0.5 roughness 0.02 reflection { 0.2 metallic } } }
#declare Gold = texture { pigment { srgb <0.85, 0.66, 0.36> } normal { onion 0.1 scale 0.01 } finish { ambient 0 diffuse 0.35 metallic specular 0.7 roughness 0.012 reflection { 0.35 metallic } } }
#macro Plastic(C) #local T = texture { pigment { srgb C } finish { ambient 0 diffuse 0.75 specular 0.35 roughness 0.025 reflection 0.04 } }; T #end
#macro Glow(C) #local T = texture { pigment { srgb C } finish { ambient 0 emission 0.35 diffuse 0.6 specular 0.2 } }; T #end

// Fluted skirt: a cylinder whose flutes are a radial normal (symmetric about the axis).
#macro Fluted(R0, R1, H0, H1, Tex, Count)
    cone { <0, H0, 0>, R0, <0, H1, 0>, R1
        texture { Tex normal { radial frequency Count sine_wave bump_size 0.9 } } }
#end
// A cylinder with a shallow domed face: the dome catches the ring of light as a soft halo that
// stays put when the cap turns. Pointer lines follow the dome.
#macro DomeRadius(R, Dome) ((R * R + Dome * Dome) / (2 * Dome)) #end
#macro DomeTop(R, H, Dome, Tex)
    intersection {
        cylinder { <0, 0, 0>, <0, H + Dome, 0>, R }
        sphere { <0, H + Dome - DomeRadius(R, Dome), 0>, DomeRadius(R, Dome) }
        texture { Tex }
    }
#end
#macro PointerLine(From, To, R, H, Dome, W, Tex)
    intersection {
        box { <-W / 2, H - 0.05, From>, <W / 2, H + Dome + 0.05, To> }
        sphere { <0, H + Dome - DomeRadius(R, Dome), 0>, DomeRadius(R, Dome) + 0.008 }
        texture { Tex }
    }
#end
#macro Bevel(R, H, Tex) torus { R, 0.035 translate y * H texture { Tex } } #end

#switch (Style)
#case (0)   // 7170: black fluted cap, dark metal face, hot orange-red line
    union {
        Fluted(0.97, 0.90, 0, 0.62, Satin, 36)
        DomeTop(0.80, 0.62, 0.10, DarkAlu)
        Bevel(0.79, 0.62, Satin)
        PointerLine(0.10, 0.80, 0.80, 0.62, 0.10, 0.10, Glow(<1.0, 0.25, 0.08>))
        box { <-0.045, 0, 0.80>, <0.045, 0.63, 0.975> texture { Glow(<1.0, 0.25, 0.08>) } }
        scale 0.86
        FaceCamera()
    }
#break
#case (1)   // 777: ivory fluted cap with a gold face and a black line
    union {
        Fluted(0.97, 0.92, 0, 0.50, Plastic(<0.80, 0.72, 0.57>), 28)
        DomeTop(0.84, 0.50, 0.14, Plastic(<0.83, 0.75, 0.60>))
        intersection { cylinder { <0, 0, 0>, <0, 1, 0>, 0.60 } sphere { <0, 0.64 - DomeRadius(0.84, 0.14), 0>, DomeRadius(0.84, 0.14) + 0.012 } texture { Gold } }
        PointerLine(0.0, 0.86, 0.84, 0.51, 0.14, 0.13, Plastic(<0.04, 0.035, 0.03>))
        box { <-0.05, 0, 0.80>, <0.05, 0.52, 0.985> texture { Plastic(<0.04, 0.035, 0.03>) } }
        scale 0.86
        FaceCamera()
    }
#break
#case (2)   // VIRA: cream dome with a black line
    union {
        DomeTop(0.96, 0.30, 0.30, Plastic(<0.88, 0.85, 0.76>))
        PointerLine(0.22, 0.92, 0.96, 0.30, 0.30, 0.10, Plastic(<0.05, 0.05, 0.06>))
        scale 0.86
        FaceCamera()
    }
#break
#case (3)   // RADID: black fluted knob with a white line
    union {
        Fluted(0.96, 0.86, 0, 0.58, Satin, 24)
        DomeTop(0.80, 0.58, 0.12, Satin)
        PointerLine(0.18, 0.82, 0.80, 0.58, 0.12, 0.10, Plastic(<0.95, 0.95, 0.92>))
        box { <-0.045, 0, 0.80>, <0.045, 0.59, 0.97> texture { Plastic(<0.95, 0.95, 0.92>) } }
        scale 0.86
        FaceCamera()
    }
#break
#case (4)   // ZIZ: black skirt, polished aluminium face, amber line
    union {
        Fluted(0.97, 0.93, 0, 0.34, Satin, 30)
        cylinder { <0, 0, 0>, <0, 0.36, 0>, 0.98 texture { Satin } }
        DomeTop(0.76, 0.56, 0.16, Alu)
        PointerLine(0.10, 0.78, 0.76, 0.56, 0.16, 0.09, Glow(<1.0, 0.62, 0.12>))
        box { <-0.045, 0, 0.76>, <0.045, 0.37, 0.97> texture { Glow(<1.0, 0.62, 0.12>) } }
        scale 0.86
        FaceCamera()
    }
#break
#else        // racks: machined aluminium with a coloured line (5 teal, 6 violet, 7 pink)
    #declare Line = <1.0, 0.32, 0.62>;
    #if (Style = 5) #declare Line = <0.10, 0.86, 0.82>; #end
    #if (Style = 6) #declare Line = <0.56, 0.36, 1.0>; #end
    union {
        Fluted(0.97, 0.94, 0, 0.30, DarkAlu, 60)
        Fluted(0.84, 0.80, 0.30, 0.62, Alu, 60)
        DomeTop(0.78, 0.62, 0.16, Alu)
        PointerLine(0.22, 0.80, 0.78, 0.62, 0.16, 0.1, Glow(Line))
        box { <-0.04, 0, 0.78>, <0.04, 0.31, 0.975> texture { Glow(Line) } }
        scale 0.86
        FaceCamera()
    }
#end
