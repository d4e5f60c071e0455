#pragma once
// Why a device cannot carry out an operation, in the words of the debug line
// that reports it (the writer puts its own name in front); empty when it can.
// The embedded client, the networked client and the facility service check
// alike, so a refused command reads the same wherever it is refused.

#include <QString>
#include <string>

class velk_shim_device;

namespace velk_shim_checks {
QString unknownDevice(const char* operation, int device);
QString route(const char* operation, int device, const velk_shim_device* d, int destination, int source);
// An information slot or a GPI: `what` names it in the line.
QString slot(const char* operation, int device, const velk_shim_device* d, const char* what, int index);
QString entry(const char* operation, int device, const velk_shim_device* d, int database, int index);
// A text for a slot or a name: no longer than the device holds. After the
// check of the index, on a known device.
QString text(const char* operation, int device, const velk_shim_device& d, const std::string& text);
// Sets *index to the first entry carrying the name, or -1.
QString nameIndex(int device, const velk_shim_device* d, int database, const char* name, int* index);
QString registration(int device, const velk_shim_device* d, bool hasCallback, int first, int last);
// The part *from..*to of first..last that the device holds: destinations for
// a router poll, slots otherwise.
QString pollRange(const char* operation, int device, const velk_shim_device* d, bool router, int first, int last,
                  int* from, int* to);
}
