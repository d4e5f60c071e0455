#pragma once
// The log library's parts that it opens when first needed (the printer, the
// SQLite reader) lie in the library folder beside the folder of the object
// that holds the log library (the plug-ins' or the programs'); else where the
// loader finds them by name.

// The dlsym of `symbol` in the library `fileName`, opened once and kept
// open; null when either cannot be found, and then dlerror() says why.
void* ownLibrarySymbol(const char* fileName, const char* symbol);
