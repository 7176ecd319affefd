// The GL extension string of the layer (see extension_string.cpp).
#pragma once

// Reads the driver's list under the current context and adds the layer's names.
void buildExtensionString();
