#include "velk_shim_broker.h"
#include "velk_shim_client.h"
#include "velk_shim_network.h"

// A broker named in the environment makes the comms client the networked one;
// otherwise it is the embedded simulation.
velk_dll_client_shim* velk_shim_loader::csiShim()
{
    static velk_dll_client_shim* const client = velk_shim_broker::named()
                                                    ? static_cast<velk_dll_client_shim*>(velk_shim_network::instance())
                                                    : velk_shim_client::instance();
    return client;
}
