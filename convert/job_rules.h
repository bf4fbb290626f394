// Pure rules of the conversion job.
#pragma once

#include <cstdint>
#include <string>

// Code-unit comparison in which only the ASCII letters ignore case.
bool SamePathText(const std::wstring& a, const std::wstring& b);

// The report for a converter exit code that has no message of its own.
std::wstring FailureCodeText(uint32_t code);
