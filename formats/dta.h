// Stata data files in the classic binary layout (releases 104 to 116): a header with the
// byte order and the numbers of variables and observations, the descriptor lists, then the
// observations row by row, each variable in its type. Every variable is a column whose
// first row holds its name; the package's missing codes become missing values.
#pragma once
#include <string>
#include <vector>

#include "formats/tableread.h"

class DataDTA final : public ETableRead {
public:
    const char* FormatName() override { return "DTA"; }
    const char* Description() override { return "Stata DTA"; }
    int AllowsOrganization1() override { return 0; }
    int OpenFile() override;
    int NextItem(std::int64_t& row, std::int64_t& column) override;
    double TextToReal() override { return currentNumber; }
    void CloseFile() override;

private:
    struct Variable {
        int type = 0;  // 251 byte, 252 int, 253 long, 254 float, 255 double, else a string length
        int width = 0;
        std::string name;
    };
    std::vector<unsigned char> bytes_;
    std::vector<Variable> variables_;
    bool little_ = true;
    std::size_t data_ = 0, rowWidth_ = 0, at_ = 0;
    std::int64_t observations_ = 0, row_ = 0, variable_ = 0;
};
