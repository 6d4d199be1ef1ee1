// The system codecs' error texts, shared by both builds.
#include "imaging/platform/system_codecs.h"

namespace system_codecs {

const char* ErrorName(Error e) {
    switch (e) {
        case Error::None:
            return "no error";
        case Error::Unavailable:
            return "the system has no imaging codecs";
        case Error::NotRecognised:
            return "no codec of the system takes the data";
        case Error::Damaged:
            return "the system's codec could not decode the picture";
        case Error::TooLarge:
            return "the picture is larger than allowed";
        case Error::OutOfMemory:
            return "not enough memory for the picture";
    }
    return "unknown error";
}

bool IsOverLimit(Error e) {
    return e == Error::TooLarge || e == Error::OutOfMemory;
}

}  // namespace system_codecs
