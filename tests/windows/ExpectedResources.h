// The module's property list and terminology, written out by hand byte by
// byte. Four-character codes are little-endian integers whose first character
// is the most significant byte, so each shows reversed ("8BIM" -> "MIB8").
// Adjacent literals keep a \x escape from swallowing the next character.
#pragma once

#include <string>

namespace expected {

#define Z4 "\0\0\0\0"

inline const std::string kPropertyList(
    "\x01\x00" Z4 "\x0A\x00\x00\x00"  // leading word 1, version 0, ten properties
    // vendor   key     id   length
    "MIB8" "dnik" Z4 "\x04\0\0\0" "MFB8"
    "MIB8" "eman" Z4 "\x18\0\0\0" "\x13" "Quarn Velkrion 2 PS" Z4
    "MIB8" "gtac" Z4 "\x14\0\0\0" "\x10" "Quarn Algorithms" "\0\0\0"
    "MIB8" "srev" Z4 "\x04\0\0\0" "\0\0\x04\0"
    "MIB8" "4668" Z4 "\x0C\0\0\0" "PluginMain" "\0\0"
    "MIB8" "mtsh" Z4 "\x38\0\0\0" Z4 "1Kds" "1Kds" "\x80\x3E"
        "975ffa62-b666-4c95-b77a-05e86ba79623" "\0" "\0\0\0\0\0"
    "MIB8" "edom" Z4 "\x04\0\0\0" "\x5F\xC0\0\0"
    "MIB8" "lbne" Z4 "\x54\0\0\0"
        "in (PSHOP_ImageMode, RGBMode) ||PSHOP_ImageDepth == 16 ||PSHOP_ImageDepth == 32" "\0" Z4
    "MIB8" "csnw" Z4 "\x04\0\0\0" "\x01\0\0\0"
    "MIB8" "icif" Z4 "\x1C\0\0\0"
        "\x04\x04\x07\0" "\x04\x04\x0F\0" "\x04\x04\x0F\0" "\x04\x04\x07\0"
        "\x04\x04\x0F\0" "\x04\x04\x07\0" "\x04\x04\x0F\0",
    410);

inline const std::string kTerminology(
    "\x01\x00" "\x01" "\x00" "\0\0" "\0\0"  // leading word, version 1.0, language, script
    "\x01\x00"                               // one suite
    "\x10" "Quarn Algorithms" "\x16" "Adobe example plug-ins" "1Kds" "\x01\0" "\x01\0"
    "\x01\x00"                               // one event
    "\x13" "Quarn Velkrion 2 PS" "\x0E" "filter plug-in" "1Kds" "1Kds"
    "llun" "\x00" "\0\0"                     // no reply
    "RmI#" "\x00" "\x00\xB0"                 // direct parameter, optional, enumerated, changes state
    "\x08\x00"                               // eight parameters
    "\x0A" "Horizontal" "nzrH" "gnol" "\x13" "horizontal position" "\0\0"
    "\x08" "Vertical" "ctrV" "gnol" "\x11" "vertical position" "\0\0"
    "\x09" "Intensity" "ntnI" "buod" "\x09" "Intensity" "\0\0"
    "\x0B" "inputRadius" "3VcS" "buod" "\x0B" "inputRadius" "\0\0"
    "\x06" "scale1" "1VcS" "buod" "\x0B" "inputRadius" "\0\0"
    "\x0E" "LuminosityMode" "oMmL" "loob" "\x0B" "inputRadius" "\0\0"
    "\x06" "scale2" "2VcS" "buod" "\x0B" "inputRadius" "\0\0"
    "\x06" "Kernel" "NREK" "gnol" "\x0B" "inputRadius" "\0\0"
    "\0\0" "\0\0" "\0\0",                    // no classes, comparisons or enumerations
    391);

#undef Z4

}  // namespace expected
