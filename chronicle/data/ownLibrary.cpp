/*
 * Finds a symbol in a shared library, trying ../lib relative to the module holding this code
 * before the loader's own search.
 */
#include "ownLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <dlfcn.h>

void* ownLibrarySymbol(const char* fileName, const char* symbol)
{
    void* library = nullptr;
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&ownLibrarySymbol), &self) && self.dli_fname) {
        const QString beside = QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath()
            + QLatin1String("/../lib/") + QLatin1String(fileName);
        library = dlopen(QFile::encodeName(beside).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!library)
        library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    // The handle is never closed, so the returned address stays valid.
    return library ? dlsym(library, symbol) : nullptr;
}
