// Fuzzes the .xlsx reader (see SheetFuzz.h for what is checked).
#include "SheetFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SheetFuzz::check("fuzz_xlsx", QuestionFormat::Format::Xlsx,
                     QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
