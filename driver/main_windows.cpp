#include <string>
#include <vector>

#include "run.h"
#include "wide.h"

// Windows gives the command line in UTF-16, so that any name reaches the
// program whatever the console's code page.
int wmain(int argc, wchar_t *wide_argv[])
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; i++)
        arguments.push_back(to_utf8(wide_argv[i]));
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return run(argc, argv.data());
}
