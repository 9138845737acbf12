// Scalar weights and limits of the static evaluation, in the units of
// piece_values. The tables of weights live in eval_tables.h.
#pragma once

namespace vlek {

// Window of a full-width evaluation (score command, speed benchmark).
inline constexpr int kEvalFullWindow = 30000;

// Evaluation phase from the non-pawn material of both sides.
inline constexpr int kPhaseFullMaterial = 6600;  // at or above: phase 0
inline constexpr int kPhaseBareMaterial = 1481;  // below: phase 10
inline constexpr int kPhaseStep = 512;

// Positional weight: the positional score is multiplied by it and divided
// by 256; pval sets it to 192 x factor.
inline constexpr int kDefaultPositionalWeight = 192;
inline constexpr double kPvalMin = 0.25;
inline constexpr double kPvalMax = 2.0;
// Margin added around the root's positional score for the lazy exit.
inline constexpr int kLazyMarginBase = 60;

// Pieces.
inline constexpr int kUnmovedPenalty = -10;
inline constexpr int kKnightNearKing = 5;  // king distance below 4
inline constexpr int kTrappedBishopHard = -100;
inline constexpr int kTrappedBishopSoft = -50;
inline constexpr int kRookSeventh = 30;
inline constexpr int kRookEighth = 5;
inline constexpr int kQueenSeventh = 5;
inline constexpr int kQueenEighth = 3;
// Slider rays: own rook or queen in front of a rook, pins, batteries,
// discoveries and attacked pieces behind the first blocker.
inline constexpr int kRookBatteryRook = 8;
inline constexpr int kRookBatteryQueen = 10;
inline constexpr int kPinOnKing = 20;
inline constexpr int kPinOnPiece = 16;
inline constexpr int kDiscoveryOnKing = 16;
inline constexpr int kDiscoveryOnPiece = 8;
inline constexpr int kXrayLesserPiece = 3;
inline constexpr int kRookXrayOwnRook = 4;
inline constexpr int kRookXrayOwnQueen = 5;

// King safety.
inline constexpr int kRookTrap = -30;
inline constexpr int kLodgedNoBishopCover = -10;

// Pawns.
inline constexpr int kBlockedCentrePawn = -15;
inline constexpr int kPieceInFront = -5;
inline constexpr int kWeakBackPawn = -2;
inline constexpr int kConnectedAgainstRook = 500;
inline constexpr int kKingNearBase = -4;
inline constexpr int kCandidateQueenPhase = 9;

// Endgames against a bare king.
inline constexpr int kKpkWinBase = 650;
inline constexpr int kKpkWinPerRank = 32;
inline constexpr int kKpkDrawPerDistance = 5;
inline constexpr int kRookPawnBase = 5;
inline constexpr int kPawnBase = 150;
inline constexpr int kRaceMinimum = 100;
inline constexpr int kRunnerBase = 500;       // a White pawn that runs through
inline constexpr int kRunnerBaseBlack = 850;  // the same for Black, by rank from White
inline constexpr int kRunnerPerRank = 50;
inline constexpr int kRacePerRank = 10;
inline constexpr int kRaceKeySquareWeight = 8;
inline constexpr int kKbnkOffset = -300;
inline constexpr int kMatingDistance = 50;

}  // namespace vlek
