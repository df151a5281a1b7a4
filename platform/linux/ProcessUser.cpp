#include "ProcessUser.h"

#include <unistd.h>

unsigned int processUserId()
{
    return unsigned(::geteuid());
}
