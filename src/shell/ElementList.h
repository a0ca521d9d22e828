#pragma once
// The lines of the "Element List" window: the vertex, normal and texture
// coordinate arrays and every face's index lists, with the 0-based indexes
// held in memory. Numbers use the decimal separator the caller passes (the
// window passes the user's).
#include <string>
#include <vector>

class T3DScene;

std::vector<std::string> ElementListLines(const T3DScene& scene, char decimalSeparator);
