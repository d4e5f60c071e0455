#include "sqliteLibrary.h"

#include "sqliteFunctions.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {
const chronicle_sqliteFunctions* openLibrary()
{
    // It lies in the library folder beside the folder of the object that
    // holds this code (the plug-ins' or the programs'); else where the
    // loader finds it by name.
    void* library = nullptr;
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&sqliteLibrary), &self) && self.dli_fname) {
        const QString beside = QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath()
            + QLatin1String("/../lib/" CHRONICLE_SQLITE_LIBRARY);
        library = dlopen(QFile::encodeName(beside).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!library)
        library = dlopen(CHRONICLE_SQLITE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    chronicle_sqliteFunction entry = nullptr;
    if (library)
        entry = reinterpret_cast<chronicle_sqliteFunction>(dlsym(library, "chronicle_sqlite"));
    if (!entry) {
        qDebug().noquote() << QStringLiteral("chronicle: cannot open %1: %2")
                                  .arg(QLatin1String(CHRONICLE_SQLITE_LIBRARY), QString::fromLocal8Bit(dlerror()));
        return nullptr;
    }
    return entry();
}
}

const chronicle_sqliteFunctions* sqliteLibrary()
{
    static const chronicle_sqliteFunctions* const functions = openLibrary();
    return functions;
}
