#include "workspace/WorkspaceHooks.h"

WorkspaceHooks& GetWorkspaceHooks()
{
    static WorkspaceHooks hooks;
    return hooks;
}

void ShowMetadataPanel(int objectId, int experimentId, int entity)
{
    if (const auto& show = GetWorkspaceHooks().showMetadataPanel)
        show(objectId, experimentId, entity);
}

void CloseMetadataPanel()
{
    if (const auto& close = GetWorkspaceHooks().closeMetadataPanel)
        close();
}
