// The GL extension string of the layer (see extension_string.cpp).
#pragma once

#include <string>

// The driver's list under the current context with the layer's names added, as the current
// layer context keeps it for glGetString.
std::string BuildExtensionString();
