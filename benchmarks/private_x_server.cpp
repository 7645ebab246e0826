/*
 * Starts an Xvfb child and blocks until it writes its display number to a pipe, or until the pipe
 * closes without one, which leaves the display empty. The destructor ends the server and reaps it.
 */
#include "private_x_server.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tintwell::bench {

PrivateXServer::PrivateXServer()
{
    int ready[2];
    if (pipe(ready) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM); // no server outlives a harness that died
        const std::string fd = std::to_string(ready[1]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Only the child may hold the write end now, or read would never see end of file when Xvfb
    // fails to start.
    close(ready[1]);
    // The number arrives, newline-terminated, once the server accepts clients.
    std::string number;
    char c = 0;
    while (pid_ > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    if (!number.empty())
        display_ = ":" + number;
}

PrivateXServer::~PrivateXServer()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

} // namespace tintwell::bench
