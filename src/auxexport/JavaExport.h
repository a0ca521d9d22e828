#pragma once
// The scene as a fragment of Java source for the 3D render class of an
// applet.
#include <cstdint>
#include <string>

class T3DScene;

// Writes fileName with the extension ".java"; prefix goes before every
// method name. Faces of four or more corners are written as triangles, and
// `note` then says so ("2 polygons split into 4 triangles"); it is empty
// otherwise. Answers the number of faces written, or −1 when the scene is
// empty or holds an element that is not a face (nothing is written then).
// Raises EFileError when the file cannot be written; no partial file
// remains.
int32_t ExportToJava(const T3DScene& scene, const std::string& fileName, const std::string& prefix,
                     std::string& note);
