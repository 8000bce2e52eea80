/*
 * Hands the command line to KdxMain and exits with its result.
 */
#include "viewer/shell/kdx_app.h"

int main(int argc, char** argv) { return KdxMain(argc, argv); }
