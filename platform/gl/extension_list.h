// Matching a name against an extension string (the space-separated list GL_EXTENSIONS gives).
#pragma once

// Whether `name` is one of the space-separated words of `list`.
bool ExtensionListHas(const char* list, const char* name);
