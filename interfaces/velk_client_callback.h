#pragma once

// Callback interface of hosted controls.
class velk_client_callback
{
public:
    virtual ~velk_client_callback();
    virtual void* callback(const void* data, int size) = 0;
};
