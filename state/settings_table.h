#pragma once

#include <string>

class Framework;

// Sets the Framework field with code name `name` from text, as the command line's
// --set FIELD=VALUE does. Integers and floats must parse whole; booleans take 0/1/true/false.
// Returns false with a one-line reason in `error` for an unknown field or a bad value.
bool setFrameworkField(Framework& fw, const std::string& name, const std::string& value, std::string& error);

// The names setFrameworkField accepts, separated by blanks (for --help).
std::string settableFieldNames();

// "NIxNJ" of the FTLE lattice (--set ftleResolution): two whole numbers from 2 to
// kMaxFtleResolution (flow/ftle.h), at most kMaxFtlePoints in all. False for anything else.
bool parseFtleResolution(const std::string& text, int& ni, int& nj);
