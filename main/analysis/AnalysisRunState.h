#pragma once

// Whether a run is going on, answered by the widget that holds an analysis
// (the analysis dock) to the views inside it.
class AnalysisRunState
{
public:
    virtual ~AnalysisRunState() = default;
    virtual bool isRunInProgress() const = 0;
};
