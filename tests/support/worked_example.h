#pragma once
// The worked example of a SampleRecord: Sample AMOSTRA 1 of 0.25 g saved on 5 March 1996,
// StepSequence 0, 200, 500 mT, kind "A" from zero to the field extremes.
#include <string>

inline const std::string kWorkedExample =
    "\"AMO\",\"AMOSTRA 1\",.25,\"05/03/1996\"\r\n"
    "\"REM\",0,.02,.04,.01\r\n"
    "\"REM\",199.87,.03,12.5,.02\r\n"
    "\"REM\",499.62,.05,40.1,.03\r\n"
    "\"REM\",.02,.01,39.87,.02\r\n"
    "\"REM\",-199.91,.04,-5.2,.02\r\n"
    "\"HIS\",.01,.01,1.2,.01\r\n"
    "\"HIS\",199.85,.02,80.3,.02\r\n"
    "\"HIS\",499.71,.04,150.21,.03\r\n"
    "\"HIS\",199.9,.03,95.4,.02\r\n"
    "\"HIS\",0,.02,40.5,.01\r\n"
    "\"HIS\",-199.9,.03,-60.1,.02\r\n";
