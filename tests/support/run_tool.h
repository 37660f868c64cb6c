#pragma once
// Runs a command-line tool as a user would from a shell, and collects what
// it prints on both streams.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qb::testsupport {

// The arguments are quoted for the shell; a tool's exit status, or -1 when it
// did not exit normally. `prefix` goes before the tool (an `env` call, say).
inline int run_tool(const std::string& tool, const std::vector<std::string>& args, std::string& out,
                    const std::string& prefix = "") {
    auto word = [](const std::string& text) { return "'" + text + "'"; };
    std::string cmd = prefix + word(tool);
    for (const std::string& a : args) cmd.append(" ").append(word(a));
    cmd.append(" 2>&1");
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace qb::testsupport
