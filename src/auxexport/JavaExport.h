#pragma once
// The scene as a fragment of Java source for the 3D render class of an
// applet.
#include <string>

#include "platform/OutputName.h"

class T3DScene;

// Whether the applet can draw the scene: false when it is empty or not made
// of faces of at most three vertices; `message` is then the error box the
// export asks for ("Some faces are not triangular\nExportation aborted."),
// or empty when none.
bool IsJavaExportable(const T3DScene& scene, std::string& message);

// Writes fileName (with the extension ".java" unless the name is taken as
// given); prefix goes before every method name. False with `message` when
// the scene is not exportable (nothing is written then) or the file cannot
// be written (no partial file remains).
bool ExportToJava(const T3DScene& scene, const std::string& fileName, const std::string& prefix, std::string& message,
                  TOutputName naming = TOutputName::TargetExtension);
