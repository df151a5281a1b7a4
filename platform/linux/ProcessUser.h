#pragma once

// The user this process runs as (its effective user id), to tell the user's own files from
// another user's in a folder that all users share.
unsigned int processUserId();
