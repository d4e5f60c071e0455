#include "driverSocket.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <cstring>
#include <dlfcn.h>

namespace {
using socketOf = int (*)(void*);

// A function of a client library that is loaded already (the driver's);
// nothing is loaded here.
socketOf loadedFunction(const char* library, const char* name)
{
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    return handle ? reinterpret_cast<socketOf>(dlsym(handle, name)) : nullptr;
}
}

int driverSocket(const QSqlDatabase& database)
{
    QSqlDriver* driver = database.driver();
    if (!driver || !database.isOpen())
        return -1;
    const QVariant handle = driver->handle();
    const char* type = handle.typeName();
    if (!handle.isValid() || !type)
        return -1;
    void* connection = *static_cast<void* const*>(handle.constData());
    if (!connection)
        return -1;
    // The toolkit names the handles' types as the client libraries declare them.
    if (std::strcmp(type, "MYSQL*") == 0 || std::strcmp(type, "st_mysql*") == 0) {
        static const socketOf mariaDb = [] {
            socketOf f = loadedFunction("libmariadb.so.3", "mysql_get_socket");
            return f ? f : loadedFunction("libmysqlclient.so.21", "mysql_get_socket");
        }();
        return mariaDb ? mariaDb(connection) : -1;
    }
    if (std::strcmp(type, "PGconn*") == 0 || std::strcmp(type, "pg_conn*") == 0) {
        static const socketOf postgres = loadedFunction("libpq.so.5", "PQsocket");
        return postgres ? postgres(connection) : -1;
    }
    return -1;
}
