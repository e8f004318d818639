/*
 * The call returns at once and issues no GL commands.
 */
#include "framework/transfer_bars.h"

void drawTransferFunctionBars() {}
