#include "core/base/ProgressScope.h"

#include <algorithm>
#include <cmath>

namespace {

constinit ProgressScope* current = nullptr;

}  // namespace

ProgressScope::ProgressScope(bool allowYield)
    : outer_(current), yieldAllowed_(allowYield)
{
    if (outer_ != nullptr)
        outer_->inner_ = this;
    current = this;
}

ProgressScope::~ProgressScope()
{
    // Scopes normally end innermost first; unlinking from both sides keeps
    // the stack sound when one does not.
    if (inner_ != nullptr)
        inner_->outer_ = outer_;
    if (outer_ != nullptr)
        outer_->inner_ = inner_;
    if (current == this)
        current = outer_;
}

ProgressScope* ProgressScope::Current()
{
    return current;
}

void ProgressScope::ShowDialog(bool) {}
void ProgressScope::ShowText(const std::string&) {}
void ProgressScope::YieldToEventLoop() {}
void ProgressScope::ShowFraction(double) {}

void ProgressScope::SetText(const std::string& text)
{
    text_ = text;
    ShowText(text_);
}

YieldBlock::YieldBlock() : scope_(ProgressScope::Current())
{
    if (scope_ != nullptr) {
        wasAllowed_ = scope_->YieldAllowed();
        scope_->SetYieldAllowed(false);
    }
}

YieldBlock::~YieldBlock()
{
    // The scope may have ended while the block lived (an event handler ran a
    // command of its own); only a scope that is still current is touched.
    if (scope_ != nullptr && scope_ == ProgressScope::Current())
        scope_->SetYieldAllowed(wasAllowed_);
}

void YieldForProgress()
{
    if (ProgressScope* scope = ProgressScope::Current(); scope != nullptr && scope->YieldAllowed())
        scope->YieldToEventLoop();
}

void SetProgressText(const std::string& text)
{
    if (ProgressScope::Current() == nullptr)
        return;
    YieldForProgress();
    // The yield may have run handlers that began or ended scopes.
    if (ProgressScope* scope = ProgressScope::Current())
        scope->SetText(text);
}

bool ProgressShouldContinue()
{
    const ProgressScope* scope = ProgressScope::Current();
    return scope == nullptr ? !ProgressScope::AllStopped() : scope->ShouldContinue();
}

bool ProgressStep(double fraction)
{
    if (ProgressScope::Current() == nullptr)
        return !ProgressScope::AllStopped();
    YieldForProgress();
    ProgressScope* scope = ProgressScope::Current();
    if (scope == nullptr)
        return !ProgressScope::AllStopped();
    scope->ShowFraction(std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0));
    return scope->ShouldContinue();
}
