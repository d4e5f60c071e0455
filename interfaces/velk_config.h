#pragma once
// Facility configuration: XML files under %CC_ROOT%/%CC_SYSTEM%/config.
// "a.b.c" reads a.xml, then the first element child with id="b", then its
// first element child with id="c". Every component after the file name is
// looked up the same way, an empty one too: "users." selects the child whose
// id is the empty text, "users" alone stands on the root element. A missing
// file or node is simply not valid.

#include <QDomDocument>
#include <QDomElement>
#include "velk_string.h"

class velk_config
{
public:
    explicit velk_config(const velk_string& path);

    bool isValid() const;
    // Empty when the node is not valid or has no such attribute.
    velk_string attr(const velk_string& name) const;

    // The reader stands on the node's first element child after construction.
    bool isChildValid() const;
    velk_string childAttr(const velk_string& name) const;
    void nextChild();

private:
    QDomDocument m_document;  // keeps the nodes below alive
    QDomElement m_node;
    QDomElement m_child;
};
