/*
 * Defines the callback class's default destructor once, here, instead of in each file including
 * its header.
 */
#include "velk_client_callback.h"

velk_client_callback::~velk_client_callback() = default;
