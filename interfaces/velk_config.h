#pragma once
// Facility configuration: XML files under %CC_ROOT%/%CC_SYSTEM%/config.
// "a.b.c" reads a.xml, then the first element child with id="b", then its
// first element child with id="c". A missing file or node is simply not valid.

#include <QDomElement>
#include "velk_string.h"

class velk_config
{
public:
    explicit velk_config(const velk_string& path);

    bool isValid() const;
    velk_string attr(const velk_string& name) const;

    // The reader stands on the node's first element child after construction.
    bool isChildValid() const;
    velk_string childAttr(const velk_string& name) const;
    void nextChild();

private:
    QDomElement m_node;
    QDomElement m_child;
};
