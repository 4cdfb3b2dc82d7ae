/*
 * Shares one hooks object, built on first call with its function empty.
 */
#include "workspace/WorkspaceHooks.h"

WorkspaceHooks& GetWorkspaceHooks()
{
    static WorkspaceHooks hooks;
    return hooks;
}
