#pragma once
// The PromptLine texts with which the calibration ends or reports a failed step.
inline constexpr const char* kDone =
    "Calibrando H aplicado [OK]. Calibrando M medido [OK]. Retirar calibrador e <CR>.";
// After a failed part its [OK] reads [falhou]; the words shorten so the line fits.
inline constexpr const char* kDoneFieldFailed =
    "Calib. H aplicado [falhou]. Calib. M medido [OK]. Retirar calibrador e <CR>.";
inline constexpr const char* kDoneMomentFailed =
    "Calib. H aplicado [OK]. Calib. M medido [falhou]. Retirar calibrador e <CR>.";
inline constexpr const char* kDoneAllFailed =
    "Calib. H aplicado [falhou]. Calib. M medido [falhou]. Retirar calibrador e <CR>.";
inline constexpr const char* kFineFailed =
    "Calibracao do DAC fino falhou (H igual): mantido o valor anterior. <CR>.";
inline constexpr const char* kMainFailed =
    "Calibracao do DAC principal falhou (H1=H2 ou 0): mantido o valor anterior. <CR>.";
inline constexpr const char* kMomentFailed =
    "Calibracao de M falhou (sinal nulo): mantido o valor anterior. <CR>.";
