/* Stands in for the default web browser of the x11 tests: appends each address it is asked
 * to open to a record file, one a line, and opens nothing:
 *   tavrix-test-browser <record-file> <url>... */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s <record-file> <url>...\n", argv[0]);
        return 2;
    }
    const int fd = open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const size_t length = strlen(argv[i]);
        if (write(fd, argv[i], length) != (ssize_t)length || write(fd, "\n", 1) != 1) {
            perror(argv[1]);
            status = 1;
        }
    }
    close(fd);
    return status;
}
