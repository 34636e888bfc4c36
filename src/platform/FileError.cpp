/*
 * Moves the given description into the error, which owns it afterwards.
 */
#include "FileError.h"

namespace brevanto {

FileError::FileError(QString description)
    : m_description(std::move(description))
{
}

} // namespace brevanto
