#pragma once
// The scene as a fragment of Java source for the 3D render class of an
// applet.
#include <string>

#include "platform/OutputName.h"

class T3DScene;

// Whether the applet can draw the scene: false when it is empty or holds an
// element that is not a face.
bool IsJavaExportable(const T3DScene& scene);

// Whether a render class may have this name in the generated calls: ASCII
// letters, digits, '_' and '$', not starting with a digit, and no reserved
// word, so that the file stays ASCII and compiles.
bool IsJavaIdentifier(const std::string& text);

// Writes fileName (with the extension ".java" unless the name is taken as
// given); prefix goes before every method name. Faces of four or more
// corners are written as triangles, and `note` then says so ("2 polygons
// split into 4 triangles"); it is empty otherwise. False with `message`
// when the scene is not exportable (nothing is written then, and the
// message is empty) or the file cannot be written (no partial file remains).
bool ExportToJava(const T3DScene& scene, const std::string& fileName, const std::string& prefix, std::string& message,
                  std::string& note, TOutputName naming = TOutputName::TargetExtension);
