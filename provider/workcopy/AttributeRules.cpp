/*
 * Derives the attributes for either check-out state from a file's present ones through one shared
 * mask, clear and set step.
 */
#include "AttributeRules.h"

namespace workcopy {
namespace {

// Attributes that SetFileAttributes accepts.
const unsigned long kSettable = kAttributeReadOnly | kAttributeHidden | kAttributeSystem | kAttributeArchive |
                                kAttributeTemporary | kAttributeOffline | kAttributeNotContentIndexed;

unsigned long Changed(unsigned long current, unsigned long clear, unsigned long set) {
    // NORMAL lies outside the mask, so making 0x80 read-only gives 0x21, not 0xA1.
    unsigned long wanted = ((current & kSettable) & ~clear) | set;
    // Making 0x21 writable leaves no bits, so 0x80 is returned.
    return wanted ? wanted : kAttributeNormal;
}

} // namespace

unsigned long AttributesForWritable(unsigned long current) {
    return Changed(current, kAttributeReadOnly | kAttributeArchive, 0);
}

unsigned long AttributesForReadOnly(unsigned long current) {
    return Changed(current, 0, kAttributeReadOnly | kAttributeArchive);
}

} // namespace workcopy
