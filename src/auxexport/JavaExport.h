#pragma once
// The scene as a fragment of Java source for the 3D render class of an
// applet.
#include <cstdint>
#include <string>

class T3DScene;

// Writes fileName with the extension ".java"; prefix goes before every
// method name. Answers the scene's ElementCount, or −1 when the scene is
// empty or not made of faces of at most three vertices (nothing is written
// then). `message` is the error box the export asks for ("Some faces are not
// triangular\nExportation aborted."), empty when none. Raises EFileError when
// the file cannot be written; no partial file remains.
// Whether a render class may have this name in the generated calls: ASCII
// letters, digits, '_' and '$', not starting with a digit, and no reserved
// word, so that the file stays ASCII and compiles.
bool IsJavaIdentifier(const std::string& text);

int32_t ExportToJava(const T3DScene& scene, const std::string& fileName, const std::string& prefix,
                     std::string& message);
