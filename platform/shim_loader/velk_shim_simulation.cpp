/*
 * Passes simulated device changes, and requests to flush, reset or read back the last command or
 * registration, straight to the object velk_shim_client::instance() returns. Nothing is stored or
 * checked here, so ranges, null texts and locking are the client's concern. Each inject call hands
 * over its own name as the first argument, ahead of the values.
 */
#include "velk_shim_simulation.h"
#include "velk_shim_client.h"

void velk_shim_simulation::injectRouter(int device, int destination, int source)
{
    velk_shim_client::instance()->setRoute("injectRouter", device, destination, source);
}

void velk_shim_simulation::injectInfo(int device, int index, const char* text)
{
    velk_shim_client::instance()->setInfo("injectInfo", device, index, text);
}

void velk_shim_simulation::injectGpi(int device, int index, bool state)
{
    velk_shim_client::instance()->setGpi("injectGpi", device, index, state);
}

void velk_shim_simulation::injectDatabaseName(int device, int database, int index, const char* name)
{
    // The caller has no say in the last argument: an injected name goes to setName with true.
    velk_shim_client::instance()->setName("injectDatabaseName", device, database, index, name, true);
}

void velk_shim_simulation::flush()
{
    velk_shim_client::instance()->flush();
}

void velk_shim_simulation::reset()
{
    velk_shim_client::instance()->reset();
}

std::string velk_shim_simulation::lastCommand()
{
    return velk_shim_client::instance()->lastCommand();
}

std::string velk_shim_simulation::lastRegistration()
{
    return velk_shim_client::instance()->lastRegistration();
}
