#pragma once

// Setting a field that listeners watch: they are told only of a real change.
namespace field_update {

// Gives `field` the value; false (and nothing done) when it already has it.
template <typename T>
bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace field_update
