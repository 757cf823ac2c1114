// The reason a stage's last call failed: the stages report a failure by
// their result and name it here, for the program to print.
#pragma once

#include <string>

namespace inkband::printpath {

class ErrorHolder {
public:
    const std::string& error() const { return error_; }

protected:
    void SetError(const std::string& what) { error_ = what; }

private:
    std::string error_;
};

}  // namespace inkband::printpath
