#include "App/TavrixApp.h"

int main(int argc, char *argv[])
{
    return tavrix::TavrixApp::run(argc, argv);
}
