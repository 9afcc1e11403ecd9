// A TransformNote that releases its text on every way out.
#ifndef ZORRT_CONTENT_TRANSFORM_NOTE_H
#define ZORRT_CONTENT_TRANSFORM_NOTE_H

#include <zorrtcrypto.h>

namespace zorrt {

class OwnedNote {
public:
    OwnedNote() = default;
    OwnedNote(const OwnedNote&) = delete;
    OwnedNote& operator=(const OwnedNote&) = delete;
    ~OwnedNote()
    {
        if (note.ownsText == 1)
            delete[] note.text;
    }

    TransformNote* get() { return &note; }

private:
    TransformNote note;  // flag 1, text null, ownsText 0
};

}  // namespace zorrt

#endif  // ZORRT_CONTENT_TRANSFORM_NOTE_H
