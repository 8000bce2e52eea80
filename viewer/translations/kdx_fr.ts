<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>About KDX</source>
        <translation>À propos de KDX</translation>
    </message>
    <message>
        <source>KDX Version %1.%2.%3</source>
        <translation>KDX version %1.%2.%3</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CDirDialog</name>
    <message>
        <source>All Files (*.*)</source>
        <translation>Tous les fichiers (*.*)</translation>
    </message>
    <message>
        <source>All Image Files</source>
        <translation>Tous les fichiers image</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>File name:</source>
        <translation>Nom du fichier :</translation>
    </message>
    <message>
        <source>Files of type:</source>
        <translation>Type de fichiers :</translation>
    </message>
    <message>
        <source>Folder:</source>
        <translation>Dossier :</translation>
    </message>
    <message>
        <source>Look in:</source>
        <translation>Regarder dans :</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Sélectionner</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Sélectionner un dossier</translation>
    </message>
    <message>
        <source>Show Folders Only</source>
        <translation>Dossiers seulement</translation>
    </message>
</context>
<context>
    <name>CKDXAnalogBoardOpenDlg</name>
    <message>
        <source>Add Board</source>
        <translation>Add Board</translation>
    </message>
    <message>
        <source>Analog Board Open</source>
        <translation>Analog Board Open</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>CONTEC</source>
        <translation>CONTEC</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Delete Board</source>
        <translation>Delete Board</translation>
    </message>
    <message>
        <source>Device Name</source>
        <translation>Device Name</translation>
    </message>
    <message>
        <source>Interface</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Select Device</source>
        <translation>Select Device</translation>
    </message>
    <message>
        <source>rename</source>
        <translation>rename</translation>
    </message>
</context>
<context>
    <name>CKDXAutoDownloadCheckDlg</name>
    <message>
        <source> AVI</source>
        <translation> AVI</translation>
    </message>
    <message>
        <source> All Cameras</source>
        <translation> Toutes les caméras</translation>
    </message>
    <message>
        <source> BMP</source>
        <translation> BMP</translation>
    </message>
    <message>
        <source> Camera No. %1</source>
        <translation> Caméra No. %1</translation>
    </message>
    <message>
        <source> JPEG</source>
        <translation> JPEG</translation>
    </message>
    <message>
        <source> PNG</source>
        <translation> PNG</translation>
    </message>
    <message>
        <source> QTIF</source>
        <translation> QTIF</translation>
    </message>
    <message>
        <source> RAW</source>
        <translation> RAW</translation>
    </message>
    <message>
        <source> RAWW</source>
        <translation> RAWW</translation>
    </message>
    <message>
        <source> TIFF</source>
        <translation> TIFF</translation>
    </message>
    <message>
        <source>- File Name ---</source>
        <translation>- Nom de fichier ---</translation>
    </message>
    <message>
        <source>- Save Path ---</source>
        <translation>- Dossier de sauvegarde ---</translation>
    </message>
    <message>
        <source>Add caption</source>
        <translation>Ajouter la légende</translation>
    </message>
    <message>
        <source>Add sequence number</source>
        <translation>Ajouter un numéro de séquence</translation>
    </message>
    <message>
        <source>Auto Download Check</source>
        <translation>Vérification du téléchargement automatique</translation>
    </message>
    <message>
        <source>Auto Download Setup</source>
        <translation>Réglage du téléchargement automatique</translation>
    </message>
    <message>
        <source>Bayer save</source>
        <translation>Sauvegarde Bayer</translation>
    </message>
    <message>
        <source>Brows...</source>
        <translation>Parcourir...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Create sub folder</source>
        <translation>Créer un sous-dossier</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Éditer</translation>
    </message>
    <message>
        <source>Edit Info</source>
        <translation>Éditer infos</translation>
    </message>
    <message>
        <source>Info Save</source>
        <translation>Sauver infos</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>Option</translation>
    </message>
    <message>
        <source>Same as filename</source>
        <translation>Identique au nom de fichier</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Sauver</translation>
    </message>
    <message>
        <source>Skip Save</source>
        <translation>Sauver avec saut</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
</context>
<context>
    <name>CKDXAutoDownloadSetupDlg</name>
    <message>
        <source>Auto Download Setup</source>
        <translation>Réglage du téléchargement automatique</translation>
    </message>
    <message>
        <source>Brenta</source>
        <translation>Brenta</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Enable Auto Download</source>
        <translation>Activer le téléchargement automatique</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Autres</translation>
    </message>
    <message>
        <source>PCI</source>
        <translation>PCI</translation>
    </message>
</context>
<context>
    <name>CKDXAutoExposureDlg</name>
    <message>
        <source>AREA</source>
        <translation>AREA</translation>
    </message>
    <message>
        <source>Auto Exposure</source>
        <translation>Auto Exposure</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Dragging with mouse</source>
        <translation>Dragging with mouse</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>POSITION X :</source>
        <translation>POSITION X :</translation>
    </message>
    <message>
        <source>Range :</source>
        <translation>Range :</translation>
    </message>
    <message>
        <source>Shutter Limit(sec)</source>
        <translation>Shutter Limit(sec)</translation>
    </message>
    <message>
        <source>Value :</source>
        <translation>Value :</translation>
    </message>
    <message>
        <source>Y :</source>
        <translation>Y :</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
</context>
<context>
    <name>CKDXCameraSetupFileDlg</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>KDX Camera Setup File</source>
        <translation>KDX Camera Setup File</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Charger</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
</context>
<context>
    <name>CKDXCaptionEditorDlg</name>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Caméra List</source>
        <translation>Caméra List</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Caption</source>
        <translation>Caption</translation>
    </message>
    <message>
        <source>Caption Editor</source>
        <translation>Caption Editor</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Set</translation>
    </message>
</context>
<context>
    <name>CKDXCommentDlg</name>
    <message>
        <source> Camera No. %1</source>
        <translation> Caméra No. %1</translation>
    </message>
    <message>
        <source> Viewer No.%1</source>
        <translation> Visionneuse No.%1</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Commentaire</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CKDXConfigurationDlg</name>
    <message>
        <source> %1 fps</source>
        <translation> %1 i/s</translation>
    </message>
    <message>
        <source> Same as KDX play rate</source>
        <translation> Identique à la cadence de lecture de KDX</translation>
    </message>
    <message>
        <source>%1Base Ethernet</source>
        <translation>Ethernet %1Base</translation>
    </message>
    <message>
        <source>%1GByte border ( AVI %2.%3 )</source>
        <translation>Limite de %1 Go ( AVI %2.%3 )</translation>
    </message>
    <message>
        <source>Ask whether to I.I. power on</source>
        <translation>Demander avant d&apos;allumer l&apos;I.I.</translation>
    </message>
    <message>
        <source>Ask whether to overwrite each time</source>
        <translation>Demander avant chaque écrasement</translation>
    </message>
    <message>
        <source>Auto Distinction</source>
        <translation>Détection automatique</translation>
    </message>
    <message>
        <source>Bicubic</source>
        <translation>Bicubique</translation>
    </message>
    <message>
        <source>Bilinear</source>
        <translation>Bilinéaire</translation>
    </message>
    <message>
        <source>Border size</source>
        <translation>Taille des parties</translation>
    </message>
    <message>
        <source>Camera Device Distinction</source>
        <translation>Type d&apos;interface des caméras</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Change to Playback mode</source>
        <translation>Passer en mode lecture</translation>
    </message>
    <message>
        <source>Changed into a color</source>
        <translation>Passage en couleur</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Direct Start</source>
        <translation>Démarrage direct</translation>
    </message>
    <message>
        <source>Displayed Frame Number</source>
        <translation>Numéro d&apos;image affiché</translation>
    </message>
    <message>
        <source>Gigabit Ethernet</source>
        <translation>Gigabit Ethernet</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Groupe</translation>
    </message>
    <message>
        <source>IEEE %1</source>
        <translation>IEEE %1</translation>
    </message>
    <message>
        <source>Individual</source>
        <translation>Individuel</translation>
    </message>
    <message>
        <source>Live Display at Start up</source>
        <translation>Affichage direct au démarrage</translation>
    </message>
    <message>
        <source>Lock Color</source>
        <translation>Couleur verrouillée</translation>
    </message>
    <message>
        <source>Nearest Neighbor</source>
        <translation>Plus proche voisin</translation>
    </message>
    <message>
        <source>No limit ( AVI %1.%2 )</source>
        <translation>Sans limite ( AVI %1.%2 )</translation>
    </message>
    <message>
        <source>Normal Color</source>
        <translation>Couleur normale</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>On PC Window (lower %1x%2)</source>
        <translation>Sur la fenêtre PC (au-dessous de %1x%2)</translation>
    </message>
    <message>
        <source>On PC Window (lower %1x%2mono &amp;&amp; %3x%4color)</source>
        <translation>Sur la fenêtre PC (au-dessous de %1x%2 mono &amp;&amp; %3x%4 couleur)</translation>
    </message>
    <message>
        <source>Optical Link</source>
        <translation>Liaison optique</translation>
    </message>
    <message>
        <source>PC Window</source>
        <translation>Fenêtre PC</translation>
    </message>
    <message>
        <source>PCI Board</source>
        <translation>Carte PCI</translation>
    </message>
    <message>
        <source>PCI Board (%1nd revision)</source>
        <translation>Carte PCI (%1e révision)</translation>
    </message>
    <message>
        <source>Play Rate</source>
        <translation>Cadence de lecture</translation>
    </message>
    <message>
        <source>Ready &amp;&amp; Start</source>
        <translation>Prêt &amp;&amp; départ</translation>
    </message>
    <message>
        <source>Reset Position</source>
        <translation>Réinitialiser la position</translation>
    </message>
    <message>
        <source>Resize Interpolation</source>
        <translation>Interpolation de l&apos;agrandissement</translation>
    </message>
    <message>
        <source>RhoPCI Board</source>
        <translation>Carte RhoPCI</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>Réglage</translation>
    </message>
    <message>
        <source>Show sandglass</source>
        <translation>Afficher le sablier</translation>
    </message>
    <message>
        <source>SigPCI Board</source>
        <translation>Carte SigPCI</translation>
    </message>
    <message>
        <source>Start From No%1</source>
        <translation>Commencer au No%1</translation>
    </message>
    <message>
        <source>TauPCI Board</source>
        <translation>Carte TauPCI</translation>
    </message>
    <message>
        <source>Type%1</source>
        <translation>Type%1</translation>
    </message>
    <message>
        <source>Verify existence of sequential files</source>
        <translation>Vérifier l&apos;existence des fichiers séquentiels</translation>
    </message>
    <message>
        <source>Video Monitor</source>
        <translation>Moniteur vidéo</translation>
    </message>
    <message>
        <source>Zoom rate</source>
        <translation>Facteur de zoom</translation>
    </message>
</context>
<context>
    <name>CKDXContecSetupDlg</name>
    <message>
        <source>%1 to %2V</source>
        <translation>%1 to %2V</translation>
    </message>
    <message>
        <source>-%1 to %2V</source>
        <translation>-%1 to %2V</translation>
    </message>
    <message>
        <source>-%1.%2 to %3.%4V</source>
        <translation>-%1.%2 to %3.%4V</translation>
    </message>
    <message>
        <source>Analog Board Setup</source>
        <translation>Analog Board Setup</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Auto Setup</source>
        <translation>Auto Setup</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Clock Type</source>
        <translation>Clock Type</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>Delete All</translation>
    </message>
    <message>
        <source>External</source>
        <translation>External</translation>
    </message>
    <message>
        <source>External Down</source>
        <translation>External Down</translation>
    </message>
    <message>
        <source>External Freq</source>
        <translation>External Freq</translation>
    </message>
    <message>
        <source>External Up</source>
        <translation>External Up</translation>
    </message>
    <message>
        <source>FIFO</source>
        <translation>FIFO</translation>
    </message>
    <message>
        <source>Input Method</source>
        <translation>Input Method</translation>
    </message>
    <message>
        <source>Input Range</source>
        <translation>Input Range</translation>
    </message>
    <message>
        <source>Internal</source>
        <translation>Internal</translation>
    </message>
    <message>
        <source>Level Down</source>
        <translation>Level Down</translation>
    </message>
    <message>
        <source>Level Up</source>
        <translation>Level Up</translation>
    </message>
    <message>
        <source>Level Up or Down</source>
        <translation>Level Up or Down</translation>
    </message>
    <message>
        <source>Memory Type</source>
        <translation>Memory Type</translation>
    </message>
    <message>
        <source>Number of Sampling</source>
        <translation>Number of Sampling</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Post Trigger Delay</source>
        <translation>Post Trigger Delay</translation>
    </message>
    <message>
        <source>RING</source>
        <translation>RING</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>Sample Num</source>
        <translation>Sample Num</translation>
    </message>
    <message>
        <source>Sampling</source>
        <translation>Sampling</translation>
    </message>
    <message>
        <source>Sampling Frequency</source>
        <translation>Sampling Frequency</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Soft Trigger</source>
        <translation>Soft Trigger</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Sync Camera V-Sync</source>
        <translation>Sync Camera V-Sync</translation>
    </message>
    <message>
        <source>Trigger</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>[Hz]</source>
        <translation>[Hz]</translation>
    </message>
    <message>
        <source>[V]</source>
        <translation>[V]</translation>
    </message>
</context>
<context>
    <name>CKDXControlBar</name>
    <message>
        <source>Adjust trigger point On/Off</source>
        <translation>Ajuster le point trigger Oui/Non</translation>
    </message>
    <message>
        <source>Control Tab</source>
        <translation>Onglets de contrôle</translation>
    </message>
    <message>
        <source>Current frame input box</source>
        <translation>Fenêtre de l&apos;image actuelle</translation>
    </message>
    <message>
        <source>EV</source>
        <translation>EV</translation>
    </message>
    <message>
        <source>First frame ( Frame range input box )</source>
        <translation>Première image (Boite des images entrées)</translation>
    </message>
    <message>
        <source>Jump to first frame</source>
        <translation>Aller à la première image</translation>
    </message>
    <message>
        <source>Jump to last frame</source>
        <translation>Aller à la dernière image</translation>
    </message>
    <message>
        <source>Jump to trigger frame</source>
        <translation>Aller à l&apos;image Trigger</translation>
    </message>
    <message>
        <source>Last frame ( Frame range input box )</source>
        <translation>Dernière image de la séquence</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Lire</translation>
    </message>
    <message>
        <source>Play speed control bar</source>
        <translation>Barre des vitesses de lecture</translation>
    </message>
    <message>
        <source>Play speed select box</source>
        <translation>Fenêtre des vitesses de lecture</translation>
    </message>
    <message>
        <source>Reverse play</source>
        <translation>Marche Arrière</translation>
    </message>
    <message>
        <source>SK</source>
        <translation>SK</translation>
    </message>
    <message>
        <source>Set trigger point at current frame</source>
        <translation>Placer le point de déclenchement sur l&apos;image courante</translation>
    </message>
    <message>
        <source>Step backward</source>
        <translation>Un pas après</translation>
    </message>
    <message>
        <source>Step foward</source>
        <translation>Un pas avant</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>TP</source>
        <translation>TP</translation>
    </message>
</context>
<context>
    <name>CKDXDeviceInfoDlg</name>
    <message>
        <source>%1Base-Ether Network</source>
        <translation>Réseau Ethernet %1Base</translation>
    </message>
    <message>
        <source>CameraLink connection (PCI-Bus)</source>
        <translation>Connexion CameraLink (bus PCI)</translation>
    </message>
    <message>
        <source>Device Information</source>
        <translation>Informations sur les périphériques</translation>
    </message>
    <message>
        <source>Gigabit-Ether Network</source>
        <translation>Réseau Ethernet Gigabit</translation>
    </message>
    <message>
        <source>IEEE%1 connection</source>
        <translation>Connexion IEEE%1</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Optical connection</source>
        <translation>Connexion optique</translation>
    </message>
    <message>
        <source>PCI-Board camera</source>
        <translation>Caméra sur carte PCI</translation>
    </message>
    <message>
        <source>PanelLink connection (PCI-Bus)</source>
        <translation>Connexion PanelLink (bus PCI)</translation>
    </message>
</context>
<context>
    <name>CKDXDownloadPartitionDlg</name>
    <message>
        <source>&lt;- Remove All</source>
        <translation>&lt;- Tout retirer</translation>
    </message>
    <message>
        <source>&lt;= Remove</source>
        <translation>&lt;= Retirer</translation>
    </message>
    <message>
        <source>Add =&gt;</source>
        <translation>Ajouter =&gt;</translation>
    </message>
    <message>
        <source>Add All -&gt;</source>
        <translation>Tout ajouter -&gt;</translation>
    </message>
    <message>
        <source>Camera No</source>
        <translation>Caméra No</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Download List</source>
        <translation>Liste à télécharger</translation>
    </message>
    <message>
        <source>Download Partition</source>
        <translation>Téléchargement des partitions</translation>
    </message>
    <message>
        <source>End Frame</source>
        <translation>Dernière image</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Partition List</source>
        <translation>Liste des partitions</translation>
    </message>
    <message>
        <source>Partition No</source>
        <translation>Partition No</translation>
    </message>
    <message>
        <source>Start Frame</source>
        <translation>Première image</translation>
    </message>
    <message>
        <source>Total Frames</source>
        <translation>Nombre d&apos;images</translation>
    </message>
    <message>
        <source>Update Frames</source>
        <translation>Actualiser les images</translation>
    </message>
</context>
<context>
    <name>CKDXExportAdBoardDlg</name>
    <message>
        <source>ADBoard List</source>
        <translation>ADBoard List</translation>
    </message>
    <message>
        <source>CSV Data sheet type</source>
        <translation>CSV Data sheet type</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Channel List</source>
        <translation>Channel List</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>Export ADBoard</source>
        <translation>Export ADBoard</translation>
    </message>
    <message>
        <source>Output frame range</source>
        <translation>Output image range</translation>
    </message>
    <message>
        <source>Type A</source>
        <translation>Type A</translation>
    </message>
    <message>
        <source>Type B</source>
        <translation>Type B</translation>
    </message>
    <message>
        <source>sheet type for TEMA</source>
        <translation>sheet type for TEMA</translation>
    </message>
</context>
<context>
    <name>CKDXExportTrvaDlg</name>
    <message>
        <source>%1Bit separate</source>
        <translation>%1Bit separate</translation>
    </message>
    <message>
        <source>%1Bit value</source>
        <translation>%1Bit value</translation>
    </message>
    <message>
        <source>Analog Ach</source>
        <translation>Analog Ach</translation>
    </message>
    <message>
        <source>Analog Bch</source>
        <translation>Analog Bch</translation>
    </message>
    <message>
        <source>Analog Cch</source>
        <translation>Analog Cch</translation>
    </message>
    <message>
        <source>Analog Dch</source>
        <translation>Analog Dch</translation>
    </message>
    <message>
        <source>CSV Data sheet type</source>
        <translation>CSV Data sheet type</translation>
    </message>
    <message>
        <source>Camera List</source>
        <translation>Caméra List</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Digital</source>
        <translation>Digital</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exporter</translation>
    </message>
    <message>
        <source>Export TRVA data</source>
        <translation>Export TRVA data</translation>
    </message>
    <message>
        <source>IRIG time code</source>
        <translation>IRIG time code</translation>
    </message>
    <message>
        <source>Output frame range</source>
        <translation>Output image range</translation>
    </message>
    <message>
        <source>Select source</source>
        <translation>Select source</translation>
    </message>
    <message>
        <source>Type A</source>
        <translation>Type A</translation>
    </message>
    <message>
        <source>Type B</source>
        <translation>Type B</translation>
    </message>
    <message>
        <source>sheet type for TEMA</source>
        <translation>sheet type for TEMA</translation>
    </message>
</context>
<context>
    <name>CKDXGraphFrameWnd</name>
    <message>
        <source>-%1 to +%2 [v]</source>
        <translation>-%1 à +%2 [v]</translation>
    </message>
    <message>
        <source>-%1.%2 to +%3.%4 [v]</source>
        <translation>-%1.%2 à +%3.%4 [v]</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tout</translation>
    </message>
    <message>
        <source>Current Value</source>
        <translation>Valeur actuelle</translation>
    </message>
    <message>
        <source>Display Mode</source>
        <translation>Mode d&apos;affichage</translation>
    </message>
    <message>
        <source>H Scale</source>
        <translation>Échelle H</translation>
    </message>
    <message>
        <source>Multi</source>
        <translation>Multi</translation>
    </message>
    <message>
        <source>Sample : %1  (offset : %2)</source>
        <translation>Échantillon : %1  (décalage : %2)</translation>
    </message>
    <message>
        <source>Separate</source>
        <translation>Séparé</translation>
    </message>
    <message>
        <source>V scale</source>
        <translation>Échelle V</translation>
    </message>
    <message>
        <source>frame</source>
        <translation>image</translation>
    </message>
    <message>
        <source>msec</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>sample</source>
        <translation>échantillon</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>CKDXGraphScaleDlg</name>
    <message>
        <source>-%1 to +%2 [v]</source>
        <translation>-%1 à +%2 [v]</translation>
    </message>
    <message>
        <source>Analog Ach</source>
        <translation>Analog Ach</translation>
    </message>
    <message>
        <source>Analog Bch</source>
        <translation>Analog Bch</translation>
    </message>
    <message>
        <source>Analog Cch</source>
        <translation>Analog Cch</translation>
    </message>
    <message>
        <source>Analog Dch</source>
        <translation>Analog Dch</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Digital</source>
        <translation>Digital</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>frame [f]</source>
        <translation>image [f]</translation>
    </message>
    <message>
        <source>msec [ms]</source>
        <translation>msec [ms]</translation>
    </message>
    <message>
        <source>sample [sa]</source>
        <translation>échantillon [sa]</translation>
    </message>
    <message>
        <source>sec [s]</source>
        <translation>sec [s]</translation>
    </message>
</context>
<context>
    <name>CKDXIIControlBar</name>
    <message>
        <source>APPLY</source>
        <translation>APPLY</translation>
    </message>
    <message>
        <source>CONTINUOUS</source>
        <translation>CONTINUOUS</translation>
    </message>
    <message>
        <source>DELAY</source>
        <translation>DELAY</translation>
    </message>
    <message>
        <source>EXTERNAL</source>
        <translation>EXTERNAL</translation>
    </message>
    <message>
        <source>FOCUS MODE TIME OUT ON</source>
        <translation>FOCUS MODE TIME OUT ON</translation>
    </message>
    <message>
        <source>REMAINING %1 SECOND</source>
        <translation>REMAINING %1 SECOND</translation>
    </message>
    <message>
        <source>REMAINING %1 SECONDS</source>
        <translation>REMAINING %1 SECONDS</translation>
    </message>
    <message>
        <source>TIME OUT !!</source>
        <translation>TIME OUT !!</translation>
    </message>
    <message>
        <source>GAIN</source>
        <translation>GAIN</translation>
    </message>
    <message>
        <source>GATE MODE</source>
        <translation>GATE MODE</translation>
    </message>
    <message>
        <source>GATING</source>
        <translation>GATING</translation>
    </message>
    <message>
        <source>I.I. POWER</source>
        <translation>I.I. POWER</translation>
    </message>
    <message>
        <source>I.I. Toolbar</source>
        <translation>I.I. Toolbar</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>ON</translation>
    </message>
    <message>
        <source>OPTION</source>
        <translation>OPTION</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
    <message>
        <source>WIDTH</source>
        <translation>WIDTH</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>ns</source>
        <translation>ns</translation>
    </message>
    <message>
        <source>us</source>
        <translation>us</translation>
    </message>
</context>
<context>
    <name>CKDXIIOptionsDlg</name>
    <message>
        <source>I.I. Options</source>
        <translation>I.I. Options</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Prev</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>CKDXImageConvertDlg</name>
    <message>
        <source>Apply All View</source>
        <translation>Appliquer à toutes les vues</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Geometric Conversion</source>
        <translation>Conversion géométrique</translation>
    </message>
    <message>
        <source>Horizontal Mirror</source>
        <translation>Miroir horizontal</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Rotate %1</source>
        <translation>Rotation %1</translation>
    </message>
    <message>
        <source>Vertical Mirror</source>
        <translation>Miroir vertical</translation>
    </message>
</context>
<context>
    <name>CKDXInformationSaveDlg</name>
    <message>
        <source>BOTTOM</source>
        <translation>BAS</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>Nom de la caméra</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Columns</source>
        <translation>Colonnes</translation>
    </message>
    <message>
        <source>Comment</source>
        <translation>Commentaire</translation>
    </message>
    <message>
        <source>Current Time</source>
        <translation>Heure</translation>
    </message>
    <message>
        <source>Data Displayed</source>
        <translation>Données affichées</translation>
    </message>
    <message>
        <source>Display Position</source>
        <translation>Position d&apos;affichage</translation>
    </message>
    <message>
        <source>Event Marker</source>
        <translation>Marqueur d&apos;événement</translation>
    </message>
    <message>
        <source>FIT</source>
        <translation>AJUSTER</translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Police</translation>
    </message>
    <message>
        <source>Frame Number</source>
        <translation>Numéro d&apos;image</translation>
    </message>
    <message>
        <source>Frame Rate</source>
        <translation>Cadence d&apos;images</translation>
    </message>
    <message>
        <source>IRIG</source>
        <translation>IRIG</translation>
    </message>
    <message>
        <source>Information Save</source>
        <translation>Information Sauver</translation>
    </message>
    <message>
        <source>Inside Image</source>
        <translation>Dans l&apos;image</translation>
    </message>
    <message>
        <source>LEFT</source>
        <translation>GAUCHE</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Outside Image</source>
        <translation>Hors de l&apos;image</translation>
    </message>
    <message>
        <source>Partition Number</source>
        <translation>Numéro de partition</translation>
    </message>
    <message>
        <source>RIGHT</source>
        <translation>DROITE</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Résolution</translation>
    </message>
    <message>
        <source>Shutter Speed</source>
        <translation>Vitesse d&apos;obturation</translation>
    </message>
    <message>
        <source>TOP</source>
        <translation>HAUT</translation>
    </message>
    <message>
        <source>Talvern Logo</source>
        <translation>Logo Talvern</translation>
    </message>
    <message>
        <source>Trigger</source>
        <translation>Déclenchement</translation>
    </message>
</context>
<context>
    <name>CKDXInterfaceSetupDlg</name>
    <message>
        <source>Analog Board Setup</source>
        <translation>Analog Board Setup</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Apply for All Board</source>
        <translation>Apply for All Board</translation>
    </message>
    <message>
        <source>Auto Setup</source>
        <translation>Auto Setup</translation>
    </message>
    <message>
        <source>Board ID</source>
        <translation>Board ID</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>CH%1 Function</source>
        <translation>CH%1 Function</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Clock In</source>
        <translation>Clock In</translation>
    </message>
    <message>
        <source>Clock Out</source>
        <translation>Clock Out</translation>
    </message>
    <message>
        <source>Clock Type</source>
        <translation>Clock Type</translation>
    </message>
    <message>
        <source>DA Output</source>
        <translation>DA Output</translation>
    </message>
    <message>
        <source>DA Sample Num</source>
        <translation>DA Sample Num</translation>
    </message>
    <message>
        <source>DA Start</source>
        <translation>DA Start</translation>
    </message>
    <message>
        <source>DA Stop</source>
        <translation>DA Stop</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>External Down</source>
        <translation>External Down</translation>
    </message>
    <message>
        <source>External Freq</source>
        <translation>External Freq</translation>
    </message>
    <message>
        <source>External UP</source>
        <translation>External UP</translation>
    </message>
    <message>
        <source>External Up</source>
        <translation>External Up</translation>
    </message>
    <message>
        <source>Hysteresis %1</source>
        <translation>Hysteresis %1</translation>
    </message>
    <message>
        <source>Internal</source>
        <translation>Internal</translation>
    </message>
    <message>
        <source>Level %1</source>
        <translation>Level %1</translation>
    </message>
    <message>
        <source>Level%1 Down</source>
        <translation>Level%1 Down</translation>
    </message>
    <message>
        <source>Level%1 Up</source>
        <translation>Level%1 Up</translation>
    </message>
    <message>
        <source>Level%1 Up  or Down</source>
        <translation>Level%1 Up  or Down</translation>
    </message>
    <message>
        <source>Level%1Up  or Down</source>
        <translation>Level%1Up  or Down</translation>
    </message>
    <message>
        <source>Number of Sampling</source>
        <translation>Number of Sampling</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>PCI-%1 ID:%2</source>
        <translation>PCI-%1 ID:%2</translation>
    </message>
    <message>
        <source>Post Trigger Delay</source>
        <translation>Post Trigger Delay</translation>
    </message>
    <message>
        <source>Pre Trigger delay</source>
        <translation>Pre Trigger delay</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>Sample Num</source>
        <translation>Sample Num</translation>
    </message>
    <message>
        <source>Sampling Frequency</source>
        <translation>Sampling Frequency</translation>
    </message>
    <message>
        <source>Soft Trigger</source>
        <translation>Soft Trigger</translation>
    </message>
    <message>
        <source>Start Trigger</source>
        <translation>Start Trigger</translation>
    </message>
    <message>
        <source>Stop Trigger</source>
        <translation>Stop Trigger</translation>
    </message>
    <message>
        <source>Sync Camera V-Sync</source>
        <translation>Sync Camera V-Sync</translation>
    </message>
    <message>
        <source>Trigger Channel</source>
        <translation>Trigger Channel</translation>
    </message>
    <message>
        <source>Trigger In</source>
        <translation>Trigger In</translation>
    </message>
    <message>
        <source>Trigger Out</source>
        <translation>Trigger Out</translation>
    </message>
    <message>
        <source>[Hz]</source>
        <translation>[Hz]</translation>
    </message>
    <message>
        <source>[V]</source>
        <translation>[V]</translation>
    </message>
</context>
<context>
    <name>CKDXIpAddressDlg</name>
    <message>
        <source>%1Base-T</source>
        <translation>%1Base-T</translation>
    </message>
    <message>
        <source>%1Base-TX</source>
        <translation>%1Base-TX</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Auto Size</source>
        <translation>Taille automatique</translation>
    </message>
    <message>
        <source>Auto detection</source>
        <translation>Détection automatique</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>Adresse IP</translation>
    </message>
    <message>
        <source>IP Address Register</source>
        <translation>IP Address Register</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>Adresse IP</translation>
    </message>
    <message>
        <source>IP-address List</source>
        <translation>Liste des adresses IP</translation>
    </message>
    <message>
        <source>Max device</source>
        <translation>Périphériques max.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Packet Size</source>
        <translation>Taille des paquets</translation>
    </message>
    <message>
        <source>Receive Port</source>
        <translation>Port de réception</translation>
    </message>
    <message>
        <source>Safety Size (%1)</source>
        <translation>Taille de sécurité (%1)</translation>
    </message>
    <message>
        <source>Search timeout</source>
        <translation>Délai de recherche</translation>
    </message>
    <message>
        <source>Select IP-address</source>
        <translation>Choisir l&apos;adresse IP</translation>
    </message>
    <message>
        <source>Send Port</source>
        <translation>Port d&apos;envoi</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>Définir</translation>
    </message>
    <message>
        <source>User-determined Size</source>
        <translation>Taille choisie</translation>
    </message>
    <message>
        <source>XXX</source>
        <translation>XXX</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>CKDXJpegOptionDlg</name>
    <message>
        <source>CANCEL</source>
        <translation>CANCEL</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Compression quality</source>
        <translation>Compression quality</translation>
    </message>
    <message>
        <source>High</source>
        <translation>High</translation>
    </message>
    <message>
        <source>JPEG Option</source>
        <translation>JPEG Option</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CKDXLutCurveDlg</name>
    <message>
        <source>In</source>
        <translation>Entrée</translation>
    </message>
    <message>
        <source>Out</source>
        <translation>Sortie</translation>
    </message>
</context>
<context>
    <name>CKDXManualTriggerPosDlg</name>
    <message>
        <source>After trigger</source>
        <translation>Après le déclenchement</translation>
    </message>
    <message>
        <source>Before trigger</source>
        <translation>Avant le déclenchement</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Manuel Trigger Position</source>
        <translation>Position du déclenchement manuel</translation>
    </message>
    <message>
        <source>Max Random times</source>
        <translation>Nombre max. de rafales</translation>
    </message>
    <message>
        <source>Random frames</source>
        <translation>Images par rafale</translation>
    </message>
    <message>
        <source>frame</source>
        <translation>image</translation>
    </message>
</context>
<context>
    <name>CKDXMoreSetupDlg</name>
    <message>
        <source>All cameras Detailed Setup</source>
        <translation>Réglage détaillé de toutes les caméras</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Camera No.%1::%2 Detailed Setup</source>
        <translation>Réglage détaillé Caméra No.%1::%2</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CKDXPiezoBar</name>
    <message>
        <source>AD Auto Setup</source>
        <translation>AD Auto Setup</translation>
    </message>
    <message>
        <source>Capture Interval</source>
        <translation>Capture Interval</translation>
    </message>
    <message>
        <source>Interval input box</source>
        <translation>Interval input box</translation>
    </message>
    <message>
        <source>Interval times input box</source>
        <translation>Interval times input box</translation>
    </message>
    <message>
        <source>On</source>
        <translation>On</translation>
    </message>
    <message>
        <source>On/Off</source>
        <translation>On/Off</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>Option</translation>
    </message>
    <message>
        <source>Piezo</source>
        <translation>Piezo</translation>
    </message>
    <message>
        <source>Piezo Control On or Off</source>
        <translation>Piezo Control On or Off</translation>
    </message>
    <message>
        <source>Piezo stroke input box</source>
        <translation>Piezo stroke input box</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>Repeat input box</source>
        <translation>Repeat input box</translation>
    </message>
    <message>
        <source>Select Auto setup Analog Board</source>
        <translation>Select Auto setup Analog Board</translation>
    </message>
    <message>
        <source>Show &quot;Pizeo Option&quot;</source>
        <translation>Show &quot;Pizeo Option&quot;</translation>
    </message>
    <message>
        <source>Slice</source>
        <translation>Slice</translation>
    </message>
    <message>
        <source>Slice input box</source>
        <translation>Slice input box</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Time/Capture</source>
        <translation>Time/Capture</translation>
    </message>
    <message>
        <source>Timelaps</source>
        <translation>Timelaps</translation>
    </message>
    <message>
        <source>Timelaps function On/Off</source>
        <translation>Timelaps function On/Off</translation>
    </message>
    <message>
        <source>Z Stroke</source>
        <translation>Z Stroke</translation>
    </message>
    <message>
        <source>[ms]</source>
        <translation>[ms]</translation>
    </message>
    <message>
        <source>[pictures]</source>
        <translation>[pictures]</translation>
    </message>
    <message>
        <source>[s]</source>
        <translation>[s]</translation>
    </message>
    <message>
        <source>[times]</source>
        <translation>[times]</translation>
    </message>
    <message>
        <source>[um]</source>
        <translation>[um]</translation>
    </message>
</context>
<context>
    <name>CKDXPiezoOptionDlg</name>
    <message>
        <source>CANCEL</source>
        <translation>CANCEL</translation>
    </message>
    <message>
        <source>FL%1-P</source>
        <translation>FL%1-P</translation>
    </message>
    <message>
        <source>MIPOS-%1</source>
        <translation>MIPOS-%1</translation>
    </message>
    <message>
        <source>Max Stroke</source>
        <translation>Max Stroke</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Piezo Option</source>
        <translation>Piezo Option</translation>
    </message>
    <message>
        <source>Select Piezo Device</source>
        <translation>Select Piezo Device</translation>
    </message>
    <message>
        <source>Voltage at the Max Stroke</source>
        <translation>Voltage at the Max Stroke</translation>
    </message>
    <message>
        <source>[V]</source>
        <translation>[V]</translation>
    </message>
    <message>
        <source>[um]</source>
        <translation>[um]</translation>
    </message>
</context>
<context>
    <name>CKDXPixelDefectsDlg</name>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>CSV Open</source>
        <translation>CSV Open</translation>
    </message>
    <message>
        <source>CSV Save</source>
        <translation>CSV Save</translation>
    </message>
    <message>
        <source>CenterPoint</source>
        <translation>CenterPoint</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Cursor Point</source>
        <translation>Cursor Point</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Delete All</source>
        <translation>Delete All</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Pixel Defects Info</source>
        <translation>Pixel Defects Info</translation>
    </message>
    <message>
        <source>Pixel Defects Setup Tool</source>
        <translation>Pixel Defects Setup Tool</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>R:%1 G:%2 B:%3</source>
        <translation>R:%1 G:%2 B:%3</translation>
    </message>
    <message>
        <source>Reg Read</source>
        <translation>Reg Read</translation>
    </message>
    <message>
        <source>Reg Write</source>
        <translation>Reg Write</translation>
    </message>
    <message>
        <source>Show Marker</source>
        <translation>Show Marker</translation>
    </message>
</context>
<context>
    <name>CKDXPngOptionDlg</name>
    <message>
        <source> Normal</source>
        <translation> Normal</translation>
    </message>
    <message>
        <source> Size</source>
        <translation> Size</translation>
    </message>
    <message>
        <source> Speed</source>
        <translation> Speed</translation>
    </message>
    <message>
        <source>%1Bit</source>
        <translation>%1Bit</translation>
    </message>
    <message>
        <source>Bit Depth</source>
        <translation>Bit Depth</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>CANCEL</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Compress Priority</source>
        <translation>Compress Priority</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>PNG Option</source>
        <translation>PNG Option</translation>
    </message>
</context>
<context>
    <name>CKDXPropCamera</name>
    <message>
        <source> Alert</source>
        <translation> Alerte</translation>
    </message>
    <message>
        <source> All Cameras</source>
        <translation> Toutes les caméras</translation>
    </message>
    <message>
        <source> Camera No. %1</source>
        <translation> Caméra No. %1</translation>
    </message>
    <message>
        <source> No Camera</source>
        <translation> Aucune caméra</translation>
    </message>
    <message>
        <source>- Auto Download ---</source>
        <translation>- Téléchargement auto ---</translation>
    </message>
    <message>
        <source>- Display ---</source>
        <translation>- Affichage ---</translation>
    </message>
    <message>
        <source>- Setup ---</source>
        <translation>- Réglages ---</translation>
    </message>
    <message>
        <source>Auto download function On/Off</source>
        <translation>Téléchargement automatique Oui/Non</translation>
    </message>
    <message>
        <source>Auto restart recording On/Off</source>
        <translation>Reprise automatique de l&apos;enregistrement Oui/Non</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Caméra</translation>
    </message>
    <message>
        <source>Click to Snap shot</source>
        <translation>Cliquer pour une image fixe</translation>
    </message>
    <message>
        <source>Downloading</source>
        <translation>Téléchargement</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Éditer</translation>
    </message>
    <message>
        <source>Endless Rec</source>
        <translation>Enreg. sans fin</translation>
    </message>
    <message>
        <source>Frame Rate</source>
        <translation>Cadence</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Direct</translation>
    </message>
    <message>
        <source>Live image display mode</source>
        <translation>Affichage de l&apos;image en direct</translation>
    </message>
    <message>
        <source>Loop</source>
        <translation>Boucle</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Mémoire</translation>
    </message>
    <message>
        <source>Memory image display mode</source>
        <translation>Affichage des images en mémoire</translation>
    </message>
    <message>
        <source>More...</source>
        <translation>Plus...</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Actif</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>Option</translation>
    </message>
    <message>
        <source>Partition</source>
        <translation>Partition</translation>
    </message>
    <message>
        <source>Rec Done</source>
        <translation>Enreg. terminé</translation>
    </message>
    <message>
        <source>Rec Option</source>
        <translation>Option enreg.</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Record start / Trigger in</source>
        <translation>Départ de l&apos;enregistrement / Déclenchement</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>Enregistrement</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Résolution</translation>
    </message>
    <message>
        <source>Select cameras</source>
        <translation>Sélection des caméras</translation>
    </message>
    <message>
        <source>Selectable Frame rate list</source>
        <translation>Liste des cadences d&apos;images</translation>
    </message>
    <message>
        <source>Selectable Gamma correction list</source>
        <translation>Liste des corrections gamma</translation>
    </message>
    <message>
        <source>Selectable Resolution list</source>
        <translation>Liste des résolutions</translation>
    </message>
    <message>
        <source>Selectable Sensitivity( Gain ) list</source>
        <translation>Liste des sensibilités (gain)</translation>
    </message>
    <message>
        <source>Selectable Shutter speed list</source>
        <translation>Liste des vitesses d&apos;obturation</translation>
    </message>
    <message>
        <source>Selectable Trigger mode list</source>
        <translation>Liste des modes de déclenchement</translation>
    </message>
    <message>
        <source>Sensitivity</source>
        <translation>Sensibilité</translation>
    </message>
    <message>
        <source>Setup all cameras</source>
        <translation>Régler toutes les caméras</translation>
    </message>
    <message>
        <source>Show &quot;Camera Setup File&quot; dialog</source>
        <translation>Afficher le dialogue &quot;Camera Setup File&quot;</translation>
    </message>
    <message>
        <source>Show Comment</source>
        <translation>Commentaire</translation>
    </message>
    <message>
        <source>Show Info.</source>
        <translation>Afficher infos</translation>
    </message>
    <message>
        <source>Show TRVA</source>
        <translation>Voir TRVA</translation>
    </message>
    <message>
        <source>Show information on picture On/Off</source>
        <translation>Informations sur l&apos;image Oui/Non</translation>
    </message>
    <message>
        <source>Show more detailed setup dialog</source>
        <translation>Afficher le réglage détaillé</translation>
    </message>
    <message>
        <source>Shutter</source>
        <translation>Obturateur</translation>
    </message>
    <message>
        <source>Snap
shot</source>
        <translation>Image
fixe</translation>
    </message>
    <message>
        <source>Stop recording</source>
        <translation>Arrêter l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Trigger In</source>
        <translation>Déclencher</translation>
    </message>
    <message>
        <source>Trigger Mode</source>
        <translation>Déclenchement</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>Update all camera parameters from device</source>
        <translation>Relire tous les paramètres de la caméra</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupColortemp</name>
    <message>
        <source>%1K</source>
        <translation>%1K</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Color Temperature</source>
        <translation>Color Temperature</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>User</source>
        <translation>User</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupGeometric</name>
    <message>
        <source>Geometric Conversion</source>
        <translation>Geometric Conversion</translation>
    </message>
    <message>
        <source>Horizontal Mirror</source>
        <translation>Horizontal Mirror</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Rotate %1</source>
        <translation>Rotate %1</translation>
    </message>
    <message>
        <source>Vertical Mirror</source>
        <translation>Vertical Mirror</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupJ83KG2</name>
    <message>
        <source>Calibration</source>
        <translation>Calibrage</translation>
    </message>
    <message>
        <source>Data Load</source>
        <translation>Charger les données</translation>
    </message>
    <message>
        <source>Data Save</source>
        <translation>Enregistrer les données</translation>
    </message>
    <message>
        <source>Edge Enhancement</source>
        <translation>Renforcement des contours</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>Extra</source>
        <translation>Extra</translation>
    </message>
    <message>
        <source>Head %1 :</source>
        <translation>Tête %1 :</translation>
    </message>
    <message>
        <source>Head Information</source>
        <translation>Informations des têtes</translation>
    </message>
    <message>
        <source>Mode%1</source>
        <translation>Mode%1</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Arrêt</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Marche</translation>
    </message>
    <message>
        <source>Pixel Gain</source>
        <translation>Gain pixel</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupJ83KIO</name>
    <message>
        <source>( Cannot choose in the simultaneous mode )</source>
        <translation>( Impossible en mode simultané )</translation>
    </message>
    <message>
        <source>Aux. In</source>
        <translation>Entrée aux.</translation>
    </message>
    <message>
        <source>Cam Sync neg</source>
        <translation>Sync caméra nég</translation>
    </message>
    <message>
        <source>Cam Sync pos</source>
        <translation>Sync caméra pos</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>Event neg</source>
        <translation>Événement nég</translation>
    </message>
    <message>
        <source>Event pos</source>
        <translation>Événement pos</translation>
    </message>
    <message>
        <source>Expose neg</source>
        <translation>Exposition nég</translation>
    </message>
    <message>
        <source>Expose pos</source>
        <translation>Exposition pos</translation>
    </message>
    <message>
        <source>Ext Sync In</source>
        <translation>Entrée sync ext.</translation>
    </message>
    <message>
        <source>Ext Sync Out</source>
        <translation>Sortie sync ext.</translation>
    </message>
    <message>
        <source>External Signal I/O Port</source>
        <translation>Ports des signaux externes</translation>
    </message>
    <message>
        <source>General In</source>
        <translation>Entrée générale</translation>
    </message>
    <message>
        <source>General Out</source>
        <translation>Sortie générale</translation>
    </message>
    <message>
        <source>I/O</source>
        <translation>I/O</translation>
    </message>
    <message>
        <source>IRIG</source>
        <translation>IRIG</translation>
    </message>
    <message>
        <source>IRIG Offset</source>
        <translation>Décalage IRIG</translation>
    </message>
    <message>
        <source>IRIG reset neg</source>
        <translation>Remise à zéro IRIG nég</translation>
    </message>
    <message>
        <source>IRIG reset pos</source>
        <translation>Remise à zéro IRIG pos</translation>
    </message>
    <message>
        <source>NTSC</source>
        <translation>NTSC</translation>
    </message>
    <message>
        <source>Others neg</source>
        <translation>Autres nég</translation>
    </message>
    <message>
        <source>Others pos</source>
        <translation>Autres pos</translation>
    </message>
    <message>
        <source>PAL</source>
        <translation>PAL</translation>
    </message>
    <message>
        <source>Ready neg</source>
        <translation>Prêt nég</translation>
    </message>
    <message>
        <source>Ready pos</source>
        <translation>Prêt pos</translation>
    </message>
    <message>
        <source>Rec neg</source>
        <translation>Enreg. nég</translation>
    </message>
    <message>
        <source>Rec pos</source>
        <translation>Enreg. pos</translation>
    </message>
    <message>
        <source>TRVA</source>
        <translation>TRVA</translation>
    </message>
    <message>
        <source>Trigger neg</source>
        <translation>Déclenchement nég</translation>
    </message>
    <message>
        <source>Trigger pos</source>
        <translation>Déclenchement pos</translation>
    </message>
    <message>
        <source>V-Sync neg</source>
        <translation>Sync V nég</translation>
    </message>
    <message>
        <source>V-Sync pos</source>
        <translation>Sync V pos</translation>
    </message>
    <message>
        <source>Video Out</source>
        <translation>Sortie vidéo</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Écrire</translation>
    </message>
    <message>
        <source>microsec</source>
        <translation>µs</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupJ8G1</name>
    <message>
        <source>%1/%2 Height Mode</source>
        <translation>Mode hauteur %1/%2</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>Calibrer</translation>
    </message>
    <message>
        <source>Chroma +%1</source>
        <translation>Chroma +%1</translation>
    </message>
    <message>
        <source>Chroma Mode</source>
        <translation>Mode chroma</translation>
    </message>
    <message>
        <source>Dual Slope Shutter</source>
        <translation>Obturateur double pente</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <source>Live Resolution</source>
        <translation>Résolution en direct</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Charger</translation>
    </message>
    <message>
        <source>Locked Shutter Speed</source>
        <translation>Vitesse d&apos;obturation verrouillée</translation>
    </message>
    <message>
        <source>Mode %1</source>
        <translation>Mode %1</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Normal Mode</source>
        <translation>Mode normal</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Arrêt</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Marche</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Shutter Mode</source>
        <translation>Mode d&apos;obturation</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Actualiser</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupJ8G2</name>
    <message>
        <source>Calibration</source>
        <translation>Calibrage</translation>
    </message>
    <message>
        <source>Data Load</source>
        <translation>Charger les données</translation>
    </message>
    <message>
        <source>Data Save</source>
        <translation>Enregistrer les données</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>Extra</source>
        <translation>Extra</translation>
    </message>
    <message>
        <source>Head %1 :</source>
        <translation>Tête %1 :</translation>
    </message>
    <message>
        <source>Head Information</source>
        <translation>Informations des têtes</translation>
    </message>
    <message>
        <source>Pixel Gain</source>
        <translation>Gain pixel</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupJ8IO</name>
    <message>
        <source>( Cannot choose in the simultaneous mode )</source>
        <translation>( Impossible en mode simultané )</translation>
    </message>
    <message>
        <source>Aux. In</source>
        <translation>Entrée aux.</translation>
    </message>
    <message>
        <source>Cam Sync neg</source>
        <translation>Sync caméra nég</translation>
    </message>
    <message>
        <source>Cam Sync pos</source>
        <translation>Sync caméra pos</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>Event neg</source>
        <translation>Événement nég</translation>
    </message>
    <message>
        <source>Event pos</source>
        <translation>Événement pos</translation>
    </message>
    <message>
        <source>Expose neg</source>
        <translation>Exposition nég</translation>
    </message>
    <message>
        <source>Expose pos</source>
        <translation>Exposition pos</translation>
    </message>
    <message>
        <source>Ext Sync In</source>
        <translation>Entrée sync ext.</translation>
    </message>
    <message>
        <source>Ext Sync Out</source>
        <translation>Sortie sync ext.</translation>
    </message>
    <message>
        <source>External Signal I/O Port</source>
        <translation>Ports des signaux externes</translation>
    </message>
    <message>
        <source>General In</source>
        <translation>Entrée générale</translation>
    </message>
    <message>
        <source>General Out</source>
        <translation>Sortie générale</translation>
    </message>
    <message>
        <source>I/O</source>
        <translation>I/O</translation>
    </message>
    <message>
        <source>IRIG</source>
        <translation>IRIG</translation>
    </message>
    <message>
        <source>IRIG Offset</source>
        <translation>Décalage IRIG</translation>
    </message>
    <message>
        <source>NTSC</source>
        <translation>NTSC</translation>
    </message>
    <message>
        <source>Others neg</source>
        <translation>Autres nég</translation>
    </message>
    <message>
        <source>Others pos</source>
        <translation>Autres pos</translation>
    </message>
    <message>
        <source>PAL</source>
        <translation>PAL</translation>
    </message>
    <message>
        <source>Ready neg</source>
        <translation>Prêt nég</translation>
    </message>
    <message>
        <source>Ready pos</source>
        <translation>Prêt pos</translation>
    </message>
    <message>
        <source>Rec neg</source>
        <translation>Enreg. nég</translation>
    </message>
    <message>
        <source>Rec pos</source>
        <translation>Enreg. pos</translation>
    </message>
    <message>
        <source>TRVA</source>
        <translation>TRVA</translation>
    </message>
    <message>
        <source>Trigger neg</source>
        <translation>Déclenchement nég</translation>
    </message>
    <message>
        <source>Trigger pos</source>
        <translation>Déclenchement pos</translation>
    </message>
    <message>
        <source>V-Sync neg</source>
        <translation>Sync V nég</translation>
    </message>
    <message>
        <source>V-Sync pos</source>
        <translation>Sync V pos</translation>
    </message>
    <message>
        <source>Video Out</source>
        <translation>Sortie vidéo</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Écrire</translation>
    </message>
    <message>
        <source>microsec</source>
        <translation>µs</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupJ8Lut</name>
    <message>
        <source>%1K</source>
        <translation>%1K</translation>
    </message>
    <message>
        <source>Adjust</source>
        <translation>Ajustement</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Bleu</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>Luminosité</translation>
    </message>
    <message>
        <source>Color Temperature</source>
        <translation>Température de couleur</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Contraste</translation>
    </message>
    <message>
        <source>Def %1</source>
        <translation>Déf %1</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Vert</translation>
    </message>
    <message>
        <source>Look Up Table</source>
        <translation>Table de correspondance (LUT)</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Rouge</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>User%1</source>
        <translation>Utilisateur%1</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Écrire</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupLYNG1</name>
    <message>
        <source>%1/%2 Height Mode</source>
        <translation>%1/%2 Height Mode</translation>
    </message>
    <message>
        <source>Calibrate</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>Chroma +%1</source>
        <translation>Chroma +%1</translation>
    </message>
    <message>
        <source>Chroma Mode</source>
        <translation>Chroma Mode</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Live Resolution</source>
        <translation>Live Resolution</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Locked Shutter Speed</source>
        <translation>Locked Shutter Speed</translation>
    </message>
    <message>
        <source>Mode %1</source>
        <translation>Mode %1</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Normal Mode</source>
        <translation>Normal Mode</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>On</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Shutter Mode</source>
        <translation>Shutter Mode</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupPCI</name>
    <message>
        <source>( Cannot choose in the&#13;    simultaneous mode )</source>
        <translation>( Cannot choose in the&#13;    simultaneous mode )</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Enable restriction</source>
        <translation>Enable restriction</translation>
    </message>
    <message>
        <source>Ext Out %1</source>
        <translation>Ext Out %1</translation>
    </message>
    <message>
        <source>Ext Sync In</source>
        <translation>Ext Sync In</translation>
    </message>
    <message>
        <source>External Signal I/O Port</source>
        <translation>External Signal I/O Port</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Rec pulse neg</source>
        <translation>Rec pulse neg</translation>
    </message>
    <message>
        <source>Rec pulse pos</source>
        <translation>Rec pulse pos</translation>
    </message>
    <message>
        <source>Record rate Restriction Time ( over %1FPS)</source>
        <translation>Record rate Restriction Time ( over %1FPS)</translation>
    </message>
    <message>
        <source>Signal out in Rec neg</source>
        <translation>Signal out in Rec neg</translation>
    </message>
    <message>
        <source>Signal out in Rec pos</source>
        <translation>Signal out in Rec pos</translation>
    </message>
    <message>
        <source>Usable time  :  %1:%2</source>
        <translation>Usable time  :  %1:%2</translation>
    </message>
    <message>
        <source>Usable time  :  No Limit</source>
        <translation>Usable time  :  No Limit</translation>
    </message>
    <message>
        <source>V-Sync out nega</source>
        <translation>V-Sync out nega</translation>
    </message>
    <message>
        <source>V-Sync out posi</source>
        <translation>V-Sync out posi</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupPCI2</name>
    <message>
        <source>Cam Sync neg</source>
        <translation>Cam Sync neg</translation>
    </message>
    <message>
        <source>Cam Sync pos</source>
        <translation>Cam Sync pos</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Enable restriction</source>
        <translation>Enable restriction</translation>
    </message>
    <message>
        <source>Expose neg</source>
        <translation>Expose neg</translation>
    </message>
    <message>
        <source>Expose pos</source>
        <translation>Expose pos</translation>
    </message>
    <message>
        <source>Ext Sync In</source>
        <translation>Ext Sync In</translation>
    </message>
    <message>
        <source>Ext Sync Out</source>
        <translation>Ext Sync Out</translation>
    </message>
    <message>
        <source>External Signal I/O Port</source>
        <translation>External Signal I/O Port</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>General Out</source>
        <translation>General Out</translation>
    </message>
    <message>
        <source>Others neg</source>
        <translation>Others neg</translation>
    </message>
    <message>
        <source>Others pos</source>
        <translation>Others pos</translation>
    </message>
    <message>
        <source>RT Expose neg</source>
        <translation>RT Expose neg</translation>
    </message>
    <message>
        <source>RT Expose pos</source>
        <translation>RT Expose pos</translation>
    </message>
    <message>
        <source>Random Reset Trigger</source>
        <translation>Random Reset Trigger</translation>
    </message>
    <message>
        <source>Rec neg</source>
        <translation>Rec neg</translation>
    </message>
    <message>
        <source>Rec pos</source>
        <translation>Rec pos</translation>
    </message>
    <message>
        <source>Record rate Restriction Time ( over %1FPS)</source>
        <translation>Record rate Restriction Time ( over %1FPS)</translation>
    </message>
    <message>
        <source>Usable time  :  %1:%2</source>
        <translation>Usable time  :  %1:%2</translation>
    </message>
    <message>
        <source>Usable time  :  No Limit</source>
        <translation>Usable time  :  No Limit</translation>
    </message>
    <message>
        <source>V-Sync neg</source>
        <translation>V-Sync neg</translation>
    </message>
    <message>
        <source>V-Sync pos</source>
        <translation>V-Sync pos</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupPartition</name>
    <message>
        <source>( %1 frame/block )</source>
        <translation>( %1 images/bloc )</translation>
    </message>
    <message>
        <source>Auto Increment after record</source>
        <translation>Incrément automatique après l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Blocks</source>
        <translation>Blocs</translation>
    </message>
    <message>
        <source>Equalize</source>
        <translation>Égaliser</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>Hardware Partition Increment mode(KDX can&apos;t control)</source>
        <translation>Incrément de partition par la caméra (hors contrôle de KDX)</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Number</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Partition</source>
        <translation>Partition</translation>
    </message>
    <message>
        <source>Used blocks : %1/%2</source>
        <translation>Blocs utilisés : %1/%2</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupRhoPCI</name>
    <message>
        <source>Calibration</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>Cam Sync neg</source>
        <translation>Cam Sync neg</translation>
    </message>
    <message>
        <source>Cam Sync pos</source>
        <translation>Cam Sync pos</translation>
    </message>
    <message>
        <source>Data Load</source>
        <translation>Data Load</translation>
    </message>
    <message>
        <source>Data Save</source>
        <translation>Data Save</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Expose neg</source>
        <translation>Expose neg</translation>
    </message>
    <message>
        <source>Expose pos</source>
        <translation>Expose pos</translation>
    </message>
    <message>
        <source>Ext Sync In</source>
        <translation>Ext Sync In</translation>
    </message>
    <message>
        <source>Ext Sync Out</source>
        <translation>Ext Sync Out</translation>
    </message>
    <message>
        <source>External Signal I/O Port</source>
        <translation>External Signal I/O Port</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>General Out</source>
        <translation>General Out</translation>
    </message>
    <message>
        <source>Others neg</source>
        <translation>Others neg</translation>
    </message>
    <message>
        <source>Others pos</source>
        <translation>Others pos</translation>
    </message>
    <message>
        <source>Pixel Gain</source>
        <translation>Pixel Gain</translation>
    </message>
    <message>
        <source>Random Reset Trigger</source>
        <translation>Random Reset Trigger</translation>
    </message>
    <message>
        <source>Rec neg</source>
        <translation>Rec neg</translation>
    </message>
    <message>
        <source>Rec pos</source>
        <translation>Rec pos</translation>
    </message>
    <message>
        <source>V-Sync neg</source>
        <translation>V-Sync neg</translation>
    </message>
    <message>
        <source>V-Sync pos</source>
        <translation>V-Sync pos</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupRhoPCILut</name>
    <message>
        <source>%1K</source>
        <translation>%1K</translation>
    </message>
    <message>
        <source>Adjust</source>
        <translation>Adjust</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>Color Temperature</source>
        <translation>Color Temperature</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Def %1</source>
        <translation>Def %1</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Look Up Table</source>
        <translation>Look Up Table</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>User</source>
        <translation>User</translation>
    </message>
    <message>
        <source>User%1</source>
        <translation>User%1</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupSigPCIG1</name>
    <message>
        <source>Calibrate</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>Cam Sync neg</source>
        <translation>Cam Sync neg</translation>
    </message>
    <message>
        <source>Cam Sync pos</source>
        <translation>Cam Sync pos</translation>
    </message>
    <message>
        <source>Default Load</source>
        <translation>Default Load</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>Disable</translation>
    </message>
    <message>
        <source>Dual Slope Shutter</source>
        <translation>Dual Slope Shutter</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Expose neg</source>
        <translation>Expose neg</translation>
    </message>
    <message>
        <source>Expose pos</source>
        <translation>Expose pos</translation>
    </message>
    <message>
        <source>Ext Sync In</source>
        <translation>Ext Sync In</translation>
    </message>
    <message>
        <source>Ext Sync Out</source>
        <translation>Ext Sync Out</translation>
    </message>
    <message>
        <source>External Signal I/O Port</source>
        <translation>External Signal I/O Port</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>General Out</source>
        <translation>General Out</translation>
    </message>
    <message>
        <source>Load</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Mode %1</source>
        <translation>Mode %1</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>On</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Others neg</source>
        <translation>Others neg</translation>
    </message>
    <message>
        <source>Others pos</source>
        <translation>Others pos</translation>
    </message>
    <message>
        <source>Random Reset Trigger</source>
        <translation>Random Reset Trigger</translation>
    </message>
    <message>
        <source>Rec neg</source>
        <translation>Rec neg</translation>
    </message>
    <message>
        <source>Rec pos</source>
        <translation>Rec pos</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>V-Sync neg</source>
        <translation>V-Sync neg</translation>
    </message>
    <message>
        <source>V-Sync pos</source>
        <translation>V-Sync pos</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupSigPCIG2</name>
    <message>
        <source>Calibration</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>Color Enhancement</source>
        <translation>Color Enhancement</translation>
    </message>
    <message>
        <source>Data Load</source>
        <translation>Data Load</translation>
    </message>
    <message>
        <source>Data Save</source>
        <translation>Data Save</translation>
    </message>
    <message>
        <source>Default Load</source>
        <translation>Default Load</translation>
    </message>
    <message>
        <source>Edge Enhancement</source>
        <translation>Edge Enhancement</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Extra</source>
        <translation>Extra</translation>
    </message>
    <message>
        <source>Mode%1</source>
        <translation>Mode%1</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Pixel Gain</source>
        <translation>Pixel Gain</translation>
    </message>
</context>
<context>
    <name>CKDXPropCameraSetupTauPCI</name>
    <message>
        <source>( Cannot choose in the
 simultaneous mode )</source>
        <translation>( Cannot choose in the
 simultaneous mode )</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message>
        <source>Ext Out %1</source>
        <translation>Ext Out %1</translation>
    </message>
    <message>
        <source>Ext Sync In</source>
        <translation>Ext Sync In</translation>
    </message>
    <message>
        <source>External Signal I/O Port</source>
        <translation>External Signal I/O Port</translation>
    </message>
    <message>
        <source>General</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Higher %1bit (default)</source>
        <translation>Higher %1bit (default)</translation>
    </message>
    <message>
        <source>Lower %1bit</source>
        <translation>Lower %1bit</translation>
    </message>
    <message>
        <source>Middle %1bit</source>
        <translation>Middle %1bit</translation>
    </message>
    <message>
        <source>Random Reset Trigger</source>
        <translation>Random Reset Trigger</translation>
    </message>
    <message>
        <source>Rec pulse neg</source>
        <translation>Rec pulse neg</translation>
    </message>
    <message>
        <source>Rec pulse pos</source>
        <translation>Rec pulse pos</translation>
    </message>
    <message>
        <source>Sensor Output ( Bit select )</source>
        <translation>Sensor Output ( Bit select )</translation>
    </message>
    <message>
        <source>Signal out in Rec neg</source>
        <translation>Signal out in Rec neg</translation>
    </message>
    <message>
        <source>Signal out in Rec pos</source>
        <translation>Signal out in Rec pos</translation>
    </message>
    <message>
        <source>V-Sync out nega</source>
        <translation>V-Sync out nega</translation>
    </message>
    <message>
        <source>V-Sync out posi</source>
        <translation>V-Sync out posi</translation>
    </message>
</context>
<context>
    <name>CKDXPropFileOpen</name>
    <message>
        <source> AVI</source>
        <translation> AVI</translation>
    </message>
    <message>
        <source> BMP</source>
        <translation> BMP</translation>
    </message>
    <message>
        <source> JPEG</source>
        <translation> JPEG</translation>
    </message>
    <message>
        <source> PBM/PGM/PPM</source>
        <translation> PBM/PGM/PPM</translation>
    </message>
    <message>
        <source> PNG</source>
        <translation> PNG</translation>
    </message>
    <message>
        <source> QTIF</source>
        <translation> QTIF</translation>
    </message>
    <message>
        <source> RAW</source>
        <translation> RAW</translation>
    </message>
    <message>
        <source> RAWW</source>
        <translation> RAWW</translation>
    </message>
    <message>
        <source> TIFF</source>
        <translation> TIFF</translation>
    </message>
    <message>
        <source>%1 x %2</source>
        <translation>%1 x %2</translation>
    </message>
    <message>
        <source>%1Bit Bayer</source>
        <translation>%1Bit Bayer</translation>
    </message>
    <message>
        <source>%1Bit Color</source>
        <translation>%1 bits couleur</translation>
    </message>
    <message>
        <source>%1Bit Gray</source>
        <translation>%1 bits gris</translation>
    </message>
    <message>
        <source>%1Bit Option ( %2bit -&gt; %3bit )</source>
        <translation>Option %1 bits ( %2 bits -&gt; %3 bits )</translation>
    </message>
    <message>
        <source>AVI</source>
        <translation>AVI</translation>
    </message>
    <message>
        <source>BMP</source>
        <translation>BMP</translation>
    </message>
    <message>
        <source>Bayer save</source>
        <translation>Sauvegarde Bayer</translation>
    </message>
    <message>
        <source>Bit Offset</source>
        <translation>Décalage des bits</translation>
    </message>
    <message>
        <source>CIH (BMP)</source>
        <translation>CIH (BMP)</translation>
    </message>
    <message>
        <source>Clip Higher Bit</source>
        <translation>Écrêter les bits hauts</translation>
    </message>
    <message>
        <source>Edit Info</source>
        <translation>Éditer infos</translation>
    </message>
    <message>
        <source>File Viewer</source>
        <translation>Visionneuse</translation>
    </message>
    <message>
        <source>Info Save</source>
        <translation>Sauver infos</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Open new file viewer window</source>
        <translation>Ouvrir une nouvelle fenêtre de visionneuse</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>Option</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>QTIF</source>
        <translation>QTIF</translation>
    </message>
    <message>
        <source>RAW</source>
        <translation>RAW</translation>
    </message>
    <message>
        <source>RAWW</source>
        <translation>RAWW</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Sauver</translation>
    </message>
    <message>
        <source>Save image files</source>
        <translation>Sauvegarder les fichiers image</translation>
    </message>
    <message>
        <source>Show Comment</source>
        <translation>Commentaire</translation>
    </message>
    <message>
        <source>Show Info.</source>
        <translation>Afficher infos</translation>
    </message>
    <message>
        <source>Show TRVA</source>
        <translation>Voir TRVA</translation>
    </message>
    <message>
        <source>Show format option dialog</source>
        <translation>Afficher les options du format</translation>
    </message>
    <message>
        <source>Show information on picture On/Off</source>
        <translation>Informations sur l&apos;image Oui/Non</translation>
    </message>
    <message>
        <source>Skip Save</source>
        <translation>Sauver avec saut</translation>
    </message>
    <message>
        <source>Synchro Play</source>
        <translation>Lecture synchro</translation>
    </message>
    <message>
        <source>Synchro play On/Off</source>
        <translation>Lecture synchronisée Oui/Non</translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation>TIFF</translation>
    </message>
</context>
<context>
    <name>CKDXPropFileSave</name>
    <message>
        <source> AVI</source>
        <translation> AVI</translation>
    </message>
    <message>
        <source> All Cameras</source>
        <translation> Toutes les caméras</translation>
    </message>
    <message>
        <source> BMP</source>
        <translation> BMP</translation>
    </message>
    <message>
        <source> Camera No. %1</source>
        <translation> Caméra No. %1</translation>
    </message>
    <message>
        <source> JPEG</source>
        <translation> JPEG</translation>
    </message>
    <message>
        <source> No Camera</source>
        <translation> Aucune caméra</translation>
    </message>
    <message>
        <source> PBM/PGM/PPM</source>
        <translation> PBM/PGM/PPM</translation>
    </message>
    <message>
        <source> PNG</source>
        <translation> PNG</translation>
    </message>
    <message>
        <source> QTIF</source>
        <translation> QTIF</translation>
    </message>
    <message>
        <source> RAW</source>
        <translation> RAW</translation>
    </message>
    <message>
        <source> RAWW</source>
        <translation> RAWW</translation>
    </message>
    <message>
        <source> TIFF</source>
        <translation> TIFF</translation>
    </message>
    <message>
        <source>- File Name ---</source>
        <translation>- Nom de fichier ---</translation>
    </message>
    <message>
        <source>- Save Path ---</source>
        <translation>- Dossier de sauvegarde ---</translation>
    </message>
    <message>
        <source>AVI</source>
        <translation>AVI</translation>
    </message>
    <message>
        <source>Add caption</source>
        <translation>Ajouter la légende</translation>
    </message>
    <message>
        <source>Add sequence number</source>
        <translation>Ajouter un numéro de séquence</translation>
    </message>
    <message>
        <source>BMP</source>
        <translation>BMP</translation>
    </message>
    <message>
        <source>Bayer save</source>
        <translation>Sauvegarde Bayer</translation>
    </message>
    <message>
        <source>Brows...</source>
        <translation>Parcourir...</translation>
    </message>
    <message>
        <source>CIH (BMP)</source>
        <translation>CIH (BMP)</translation>
    </message>
    <message>
        <source>Caption input box</source>
        <translation>Zone de saisie de la légende</translation>
    </message>
    <message>
        <source>Create sub folder</source>
        <translation>Créer un sous-dossier</translation>
    </message>
    <message>
        <source>Cursor save</source>
        <translation>Sauver au curseur</translation>
    </message>
    <message>
        <source>Data Save</source>
        <translation>Sauvegarde</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Éditer</translation>
    </message>
    <message>
        <source>Edit Info</source>
        <translation>Éditer infos</translation>
    </message>
    <message>
        <source>File save location input box</source>
        <translation>Zone de saisie du dossier de sauvegarde</translation>
    </message>
    <message>
        <source>Info Save</source>
        <translation>Sauver infos</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>Option</source>
        <translation>Option</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>QTIF</source>
        <translation>QTIF</translation>
    </message>
    <message>
        <source>RAW</source>
        <translation>RAW</translation>
    </message>
    <message>
        <source>RAWW</source>
        <translation>RAWW</translation>
    </message>
    <message>
        <source>Same as filename</source>
        <translation>Identique au nom de fichier</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Sauver</translation>
    </message>
    <message>
        <source>Save image files</source>
        <translation>Sauvegarder les fichiers image</translation>
    </message>
    <message>
        <source>Select cameras</source>
        <translation>Sélection des caméras</translation>
    </message>
    <message>
        <source>Show Caption editor</source>
        <translation>Afficher l&apos;éditeur de légendes</translation>
    </message>
    <message>
        <source>Show Comment</source>
        <translation>Commentaire</translation>
    </message>
    <message>
        <source>Show Info.</source>
        <translation>Afficher infos</translation>
    </message>
    <message>
        <source>Show TRVA</source>
        <translation>Voir TRVA</translation>
    </message>
    <message>
        <source>Show folder browser</source>
        <translation>Parcourir les dossiers</translation>
    </message>
    <message>
        <source>Show format option dialog</source>
        <translation>Afficher les options du format</translation>
    </message>
    <message>
        <source>Show information on picture On/Off</source>
        <translation>Informations sur l&apos;image Oui/Non</translation>
    </message>
    <message>
        <source>Skip Save</source>
        <translation>Sauver avec saut</translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation>TIFF</translation>
    </message>
</context>
<context>
    <name>CKDXRandomTriggerDlg</name>
    <message>
        <source>After trigger</source>
        <translation>Après le déclenchement</translation>
    </message>
    <message>
        <source>Before trigger</source>
        <translation>Avant le déclenchement</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Manuel Trigger Position</source>
        <translation>Position du déclenchement manuel</translation>
    </message>
    <message>
        <source>Max Random times</source>
        <translation>Nombre max. de rafales</translation>
    </message>
    <message>
        <source>Random frames</source>
        <translation>Images par rafale</translation>
    </message>
    <message>
        <source>frame</source>
        <translation>image</translation>
    </message>
</context>
<context>
    <name>CKDXRawwOptionDlg</name>
    <message>
        <source>Arrangement %1bit in %2bit</source>
        <translation>Arrangement %1bit in %2bit</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>CANCEL</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Higher bits</source>
        <translation>Higher bits</translation>
    </message>
    <message>
        <source>Lower bits</source>
        <translation>Lower bits</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>RAWW Option</source>
        <translation>RAWW Option</translation>
    </message>
</context>
<context>
    <name>CKDXRecordingOptionDlg</name>
    <message>
        <source>(multiple-camera only)</source>
        <translation>(plusieurs caméras seulement)</translation>
    </message>
    <message>
        <source>After Record</source>
        <translation>Après l&apos;enregistrement</translation>
    </message>
    <message>
        <source>Alert of Auto Download.</source>
        <translation>Alerte du téléchargement auto.</translation>
    </message>
    <message>
        <source>Auto Download.</source>
        <translation>Téléchargement auto.</translation>
    </message>
    <message>
        <source>Auto Increment Partition.</source>
        <translation>Incrément auto de la partition.</translation>
    </message>
    <message>
        <source>Camera No</source>
        <translation>Caméra No</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
    <message>
        <source>Loop Record.</source>
        <translation>Enregistrement en boucle.</translation>
    </message>
    <message>
        <source>Not</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Recording Option</source>
        <translation>Recording Option</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Choisir</translation>
    </message>
    <message>
        <source>Select Download Camera</source>
        <translation>Caméras à télécharger</translation>
    </message>
    <message>
        <source>Stop Recording after Last Partition.</source>
        <translation>Arrêt après la dernière partition.</translation>
    </message>
</context>
<context>
    <name>CKDXSampleOffsetDlg</name>
    <message>
        <source>%1ch</source>
        <translation>%1 voie</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Actuel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Sample offset</source>
        <translation>Décalage d&apos;échantillons</translation>
    </message>
    <message>
        <source>Select source</source>
        <translation>Choix de la source</translation>
    </message>
    <message>
        <source>Trigger Frame = </source>
        <translation>Image de déclenchement = </translation>
    </message>
</context>
<context>
    <name>CKDXSelectDeviceDlg</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Select Device</source>
        <translation>Select Device</translation>
    </message>
</context>
<context>
    <name>CKDXSetupProgressDlg</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>CKDXShutterSpeedDlg</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Préréglages</translation>
    </message>
    <message>
        <source>Shutter speed  %1/</source>
        <translation>Vitesse d&apos;obturation  %1/</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>CKDXSpecialSetupDlg</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Embed &quot;Trigger symbol&quot; on AVI file.</source>
        <translation>Incruster le &quot;symbole de déclenchement&quot; dans le fichier AVI.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Special Setup</source>
        <translation>Réglage spécial</translation>
    </message>
    <message>
        <source>The trigger symbol is %1 x %2 black or white pixels in the upper-left corner of the image (white: the trigger frame).</source>
        <translation>Le symbole de déclenchement est un carré de %1 x %2 pixels noirs ou blancs dans le coin supérieur gauche de l&apos;image (blanc : l&apos;image de déclenchement).</translation>
    </message>
</context>
<context>
    <name>CKDXTiffOptionDlg</name>
    <message>
        <source>%1Bit</source>
        <translation>%1Bit</translation>
    </message>
    <message>
        <source>Bit Depth</source>
        <translation>Bit Depth</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>CANCEL</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Pack Bits Compress</source>
        <translation>Pack Bits Compress</translation>
    </message>
    <message>
        <source>TIFF Option</source>
        <translation>TIFF Option</translation>
    </message>
</context>
<context>
    <name>CKDXTriggerPositionDlg</name>
    <message>
        <source>After trigger</source>
        <translation>Après le déclenchement</translation>
    </message>
    <message>
        <source>Before trigger</source>
        <translation>Avant le déclenchement</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Manuel Trigger Position</source>
        <translation>Position du déclenchement manuel</translation>
    </message>
    <message>
        <source>Max Random times</source>
        <translation>Nombre max. de rafales</translation>
    </message>
    <message>
        <source>Random frames</source>
        <translation>Images par rafale</translation>
    </message>
    <message>
        <source>frame</source>
        <translation>image</translation>
    </message>
</context>
<context>
    <name>CKDXTrvaDownloadDlg</name>
    <message>
        <source> Camera No. %1</source>
        <translation> Camera No. %1</translation>
    </message>
    <message>
        <source>Analog Ach</source>
        <translation>Analog Ach</translation>
    </message>
    <message>
        <source>Analog Bch</source>
        <translation>Analog Bch</translation>
    </message>
    <message>
        <source>Analog Cch</source>
        <translation>Analog Cch</translation>
    </message>
    <message>
        <source>Analog Dch</source>
        <translation>Analog Dch</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Digital</source>
        <translation>Digital</translation>
    </message>
    <message>
        <source>Display Mode</source>
        <translation>Display Mode</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Multi</source>
        <translation>Multi</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Select frame range</source>
        <translation>Select frame range</translation>
    </message>
    <message>
        <source>Select source</source>
        <translation>Select source</translation>
    </message>
    <message>
        <source>Separate</source>
        <translation>Separate</translation>
    </message>
    <message>
        <source>TRVA Download</source>
        <translation>TRVA Download</translation>
    </message>
</context>
<context>
    <name>CKDXVariableRateDlg</name>
    <message>
        <source>Available Record Rate</source>
        <translation>Available Record Rate</translation>
    </message>
    <message>
        <source>CH</source>
        <translation>CH</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Dragging with mouse</source>
        <translation>Dragging with mouse</translation>
    </message>
    <message>
        <source>Erase</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation>FPS</translation>
    </message>
    <message>
        <source>HEIGHT</source>
        <translation>HEIGHT</translation>
    </message>
    <message>
        <source>Optical Centered</source>
        <translation>Optical Centered</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Rate List</source>
        <translation>Rate List</translation>
    </message>
    <message>
        <source>Record Rate</source>
        <translation>Record Rate</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Set to List</source>
        <translation>Set to List</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>Variable Setting From Record Rate</source>
        <translation>Variable Setting From Record Rate</translation>
    </message>
    <message>
        <source>WIDTH</source>
        <translation>WIDTH</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>X :</source>
        <translation>X :</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Y :</source>
        <translation>Y :</translation>
    </message>
    <message>
        <source>fps</source>
        <translation>fps</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
</context>
<context>
    <name>CKDXVariableResolutionDlg</name>
    <message>
        <source>Available Record Rate</source>
        <translation>Available Record Rate</translation>
    </message>
    <message>
        <source>CH</source>
        <translation>CH</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Dragging with mouse</source>
        <translation>Dragging with mouse</translation>
    </message>
    <message>
        <source>Erase</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation>FPS</translation>
    </message>
    <message>
        <source>HEIGHT</source>
        <translation>HEIGHT</translation>
    </message>
    <message>
        <source>Optical Centered</source>
        <translation>Optical Centered</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Rate List</source>
        <translation>Rate List</translation>
    </message>
    <message>
        <source>Record Rate</source>
        <translation>Record Rate</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Set to List</source>
        <translation>Set to List</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>Setting</translation>
    </message>
    <message>
        <source>Variable Setting From Resolution</source>
        <translation>Variable Setting From Resolution</translation>
    </message>
    <message>
        <source>WIDTH</source>
        <translation>WIDTH</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>X :</source>
        <translation>X :</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Y :</source>
        <translation>Y :</translation>
    </message>
    <message>
        <source>fps</source>
        <translation>fps</translation>
    </message>
    <message>
        <source>x</source>
        <translation>x</translation>
    </message>
</context>
<context>
    <name>CKDXWaveChannelDlg</name>
    <message>
        <source>%1ch</source>
        <translation>%1 voie</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>Actuel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Sample offset</source>
        <translation>Décalage d&apos;échantillons</translation>
    </message>
    <message>
        <source>Select source</source>
        <translation>Choix de la source</translation>
    </message>
    <message>
        <source>Trigger Frame = </source>
        <translation>Image de déclenchement = </translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Area Select Zoom</source>
        <translation>Zoom sur une zone</translation>
    </message>
    <message>
        <source>CAP</source>
        <translation>MAJ</translation>
    </message>
    <message>
        <source>Camera Open</source>
        <translation>Ouvrir la caméra</translation>
    </message>
    <message>
        <source>Cross Cursor</source>
        <translation>Curseur en croix</translation>
    </message>
    <message>
        <source>Fit Zoom</source>
        <translation>Zoom ajusté</translation>
    </message>
    <message>
        <source>KDX</source>
        <translation>KDX</translation>
    </message>
    <message>
        <source>KDX - [Camera]</source>
        <translation>KDX - [Caméra]</translation>
    </message>
    <message>
        <source>LUT Brightness</source>
        <translation>Luminosité LUT</translation>
    </message>
    <message>
        <source>LUT Contrast</source>
        <translation>Contraste LUT</translation>
    </message>
    <message>
        <source>LUT Gamma</source>
        <translation>Gamma LUT</translation>
    </message>
    <message>
        <source>LUT Plane</source>
        <translation>Plan LUT</translation>
    </message>
    <message>
        <source>LUT Reset</source>
        <translation>Réinitialiser la LUT</translation>
    </message>
    <message>
        <source>Linear Zoom</source>
        <translation>Zoom linéaire</translation>
    </message>
    <message>
        <source>Linear Zoom </source>
        <translation>Zoom linéaire </translation>
    </message>
    <message>
        <source>Move Display Area</source>
        <translation>Déplacer la zone affichée</translation>
    </message>
    <message>
        <source>Multi Lock</source>
        <translation>Verrouillage multiple</translation>
    </message>
    <message>
        <source>NUM</source>
        <translation>NUM</translation>
    </message>
    <message>
        <source>Reset Zoom Rate</source>
        <translation>Réinitialiser le zoom</translation>
    </message>
    <message>
        <source>SCRL</source>
        <translation>DÉFIL</translation>
    </message>
    <message>
        <source>Select Zoom Rate</source>
        <translation>Choisir le facteur de zoom</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Barre d&apos;outils</translation>
    </message>
    <message>
        <source>Viewer Open</source>
        <translation>Ouvrir la visionneuse</translation>
    </message>
</context>
<context>
    <name>CameraWindow</name>
    <message>
        <source>Camera</source>
        <translation>Caméra</translation>
    </message>
</context>
<context>
    <name>GraphViewerDlg</name>
    <message>
        <source>-%1 to +%2 [v]</source>
        <translation>-%1 à +%2 [v]</translation>
    </message>
    <message>
        <source>-%1.%2 to +%3.%4 [v]</source>
        <translation>-%1.%2 à +%3.%4 [v]</translation>
    </message>
    <message>
        <source>A : %1.%2</source>
        <translation>A : %1.%2</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tout</translation>
    </message>
    <message>
        <source>All cameras TRVA Graph</source>
        <translation>Graphe TRVA de toutes les caméras</translation>
    </message>
    <message>
        <source>B : %1.%2</source>
        <translation>B : %1.%2</translation>
    </message>
    <message>
        <source>B : -%1.%2</source>
        <translation>B : -%1.%2</translation>
    </message>
    <message>
        <source>C : %1.%2</source>
        <translation>C : %1.%2</translation>
    </message>
    <message>
        <source>Camera No.%1::%2 TRVA Graph</source>
        <translation>Graphe TRVA Caméra No.%1::%2</translation>
    </message>
    <message>
        <source>Current Value</source>
        <translation>Valeur actuelle</translation>
    </message>
    <message>
        <source>D : %1.%2</source>
        <translation>D : %1.%2</translation>
    </message>
    <message>
        <source>Digital : %1</source>
        <translation>Digital : %1</translation>
    </message>
    <message>
        <source>Display Mode</source>
        <translation>Mode d&apos;affichage</translation>
    </message>
    <message>
        <source>Frame : %1 ( Index : %2 )</source>
        <translation>Image : %1 ( Index : %2 )</translation>
    </message>
    <message>
        <source>H Scale</source>
        <translation>Échelle H</translation>
    </message>
    <message>
        <source>Multi</source>
        <translation>Multi</translation>
    </message>
    <message>
        <source>Position :</source>
        <translation>Position :</translation>
    </message>
    <message>
        <source>Separate</source>
        <translation>Séparé</translation>
    </message>
    <message>
        <source>V scale</source>
        <translation>Échelle V</translation>
    </message>
    <message>
        <source>Viewer No.%1 TRVA Graph</source>
        <translation>Graphe TRVA Séquence No.%1</translation>
    </message>
    <message>
        <source>frame</source>
        <translation>image</translation>
    </message>
    <message>
        <source>msec</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>IIOptionsPageWidget</name>
    <message>
        <source>%1.%2V</source>
        <translation>%1.%2V</translation>
    </message>
    <message>
        <source>%1V Term(%2/fps) = </source>
        <translation>%1V Term(%2/fps) = </translation>
    </message>
    <message>
        <source>Area Rate</source>
        <translation>Area Rate</translation>
    </message>
    <message>
        <source>Base Level</source>
        <translation>Base Level</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>CYCLE</source>
        <translation>CYCLE</translation>
    </message>
    <message>
        <source>Change from Line</source>
        <translation>Change from Line</translation>
    </message>
    <message>
        <source>Change with mouse</source>
        <translation>Change with mouse</translation>
    </message>
    <message>
        <source>DELAY</source>
        <translation>DELAY</translation>
    </message>
    <message>
        <source>Display Area</source>
        <translation>Display Area</translation>
    </message>
    <message>
        <source>Enable I.I. Safety Function</source>
        <translation>Enable I.I. Safety Function</translation>
    </message>
    <message>
        <source>Focus Mode Time Out</source>
        <translation>Focus Mode Time Out</translation>
    </message>
    <message>
        <source>GATE</source>
        <translation>GATE</translation>
    </message>
    <message>
        <source>GATING</source>
        <translation>GATING</translation>
    </message>
    <message>
        <source>H/W Protection Level</source>
        <translation>H/W Protection Level</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Move with mouse</source>
        <translation>Move with mouse</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>REC Sig.</source>
        <translation>REC Sig.</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>SAFETY</source>
        <translation>SAFETY</translation>
    </message>
    <message>
        <source>SAFETY%1</source>
        <translation>SAFETY%1</translation>
    </message>
    <message>
        <source>Safety Area</source>
        <translation>Safety Area</translation>
    </message>
    <message>
        <source>Specified Area</source>
        <translation>Specified Area</translation>
    </message>
    <message>
        <source>TIME</source>
        <translation>TIME</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>V Term</source>
        <translation>V Term</translation>
    </message>
    <message>
        <source>Value lock</source>
        <translation>Value lock</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>WIDTH</source>
        <translation>WIDTH</translation>
    </message>
    <message>
        <source>line width</source>
        <translation>line width</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>ns</source>
        <translation>ns</translation>
    </message>
    <message>
        <source>us</source>
        <translation>us</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source> %1 x %2</source>
        <translation> %1 x %2</translation>
    </message>
    <message>
        <source> %1/%2 sec</source>
        <translation> %1/%2 s</translation>
    </message>
    <message>
        <source> %1/image sec</source>
        <translation> %1/image s</translation>
    </message>
    <message>
        <source> Auto Exposure</source>
        <translation> Exposition automatique</translation>
    </message>
    <message>
        <source> Disable</source>
        <translation> Désactivé</translation>
    </message>
    <message>
        <source> Variable</source>
        <translation> Variable</translation>
    </message>
    <message>
        <source>%1 to %2.%3V</source>
        <translation>%1 à %2.%3V</translation>
    </message>
    <message>
        <source>%1 to %2V</source>
        <translation>%1 à %2V</translation>
    </message>
    <message>
        <source>%1 x %2</source>
        <translation>%1 x %2</translation>
    </message>
    <message>
        <source>%1/%2 sec</source>
        <translation>%1/%2 s</translation>
    </message>
    <message>
        <source>%1/image sec</source>
        <translation>%1/image s</translation>
    </message>
    <message>
        <source>&amp;About KDX...</source>
        <translation>À &amp;propos de KDX...</translation>
    </message>
    <message>
        <source>&amp;Analog Input Board</source>
        <translation>Carte d&apos;entrées &amp;analogiques</translation>
    </message>
    <message>
        <source>&amp;Auto Tile</source>
        <translation>&amp;Mosaïque automatique</translation>
    </message>
    <message>
        <source>&amp;Camera Open</source>
        <translation>Ouvrir la &amp;caméra</translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation>&amp;Cascade</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
    <message>
        <source>&amp;Configuration</source>
        <translation>&amp;Configuration</translation>
    </message>
    <message>
        <source>&amp;Control Tab</source>
        <translation>&amp;Onglets de contrôle</translation>
    </message>
    <message>
        <source>&amp;Device Information</source>
        <translation>Informations sur les &amp;périphériques</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Exporter</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Graph Viewer</source>
        <translation>Visionneuse de &amp;graphes</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>&amp;Horizontal Tile</source>
        <translation>Mosaïque &amp;horizontale</translation>
    </message>
    <message>
        <source>&amp;Horizontal split</source>
        <translation>Partage &amp;horizontal</translation>
    </message>
    <message>
        <source>&amp;I.I. Toolbar</source>
        <translation>Barre de &amp;I.I.</translation>
    </message>
    <message>
        <source>&amp;Move</source>
        <translation>&amp;Déplacer</translation>
    </message>
    <message>
        <source>&amp;Normal Split</source>
        <translation>Sans &amp;partage</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;Ouvrir</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>&amp;Ouvrir...</translation>
    </message>
    <message>
        <source>&amp;Piezo Stage Bar</source>
        <translation>Barre de la platine &amp;piézo</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Restaurer</translation>
    </message>
    <message>
        <source>&amp;Save...	Ctrl+S</source>
        <translation>&amp;Enregistrer...	Ctrl+S</translation>
    </message>
    <message>
        <source>&amp;Setup</source>
        <translation>&amp;Réglage</translation>
    </message>
    <message>
        <source>&amp;Size</source>
        <translation>&amp;Taille</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>Barre d&apos;é&amp;tat</translation>
    </message>
    <message>
        <source>&amp;TRVA data</source>
        <translation>Données &amp;TRVA</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>&amp;Barre d&apos;outils</translation>
    </message>
    <message>
        <source>&amp;Vertical Tile</source>
        <translation>Mosaïque &amp;verticale</translation>
    </message>
    <message>
        <source>&amp;Vertical split</source>
        <translation>Partage &amp;vertical</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Affichage</translation>
    </message>
    <message>
        <source>&amp;Viewer Open...</source>
        <translation>Ouvrir la &amp;visionneuse...</translation>
    </message>
    <message>
        <source>&amp;Wave data</source>
        <translation>Données &amp;Wave</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>Fe&amp;nêtre</translation>
    </message>
    <message>
        <source>-%1 to %2V</source>
        <translation>-%1 à %2V</translation>
    </message>
    <message>
        <source>-%1.%2 to %3.%4V</source>
        <translation>-%1.%2 à %3.%4V</translation>
    </message>
    <message>
        <source>About KDX</source>
        <translation>À propos de KDX</translation>
    </message>
    <message>
        <source>Auto Exposure</source>
        <translation>Exposition automatique</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>DASH</source>
        <translation>DASH</translation>
    </message>
    <message>
        <source>DASH-DOT</source>
        <translation>DASH-DOT</translation>
    </message>
    <message>
        <source>DASH-DOUBLE-DOT</source>
        <translation>DASH-DOUBLE-DOT</translation>
    </message>
    <message>
        <source>DOT</source>
        <translation>DOT</translation>
    </message>
    <message>
        <source>Dark Green</source>
        <translation>Dark Green</translation>
    </message>
    <message>
        <source>Dark Red</source>
        <translation>Dark Red</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>Export TRVA data file</source>
        <translation>Exporter un fichier de données TRVA</translation>
    </message>
    <message>
        <source>Export Wave data file</source>
        <translation>Exporter un fichier de données Wave</translation>
    </message>
    <message>
        <source>Frame Rate</source>
        <translation>Cadence d&apos;images</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Image...</source>
        <translation>Image...</translation>
    </message>
    <message>
        <source>LUT Brightness</source>
        <translation>Luminosité LUT</translation>
    </message>
    <message>
        <source>LUT Contrast</source>
        <translation>Contraste LUT</translation>
    </message>
    <message>
        <source>LUT Gamma</source>
        <translation>Gamma LUT</translation>
    </message>
    <message>
        <source>LUT Reset</source>
        <translation>Réinitialiser la LUT</translation>
    </message>
    <message>
        <source>Ma&amp;ximize</source>
        <translation>A&amp;grandir</translation>
    </message>
    <message>
        <source>Magenta</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>Réd&amp;uire</translation>
    </message>
    <message>
        <source>More Color</source>
        <translation>More Color</translation>
    </message>
    <message>
        <source>More...</source>
        <translation>Plus...</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Open...</source>
        <translation>Ouvrir...</translation>
    </message>
    <message>
        <source>Parple</source>
        <translation>Parple</translation>
    </message>
    <message>
        <source>Partition</source>
        <translation>Partition</translation>
    </message>
    <message>
        <source>Partition %1</source>
        <translation>Partition %1</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>Résolution</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <source>Rotate...</source>
        <translation>Rotation...</translation>
    </message>
    <message>
        <source>SOLID</source>
        <translation>SOLID</translation>
    </message>
    <message>
        <source>Save	Ctrl+S</source>
        <translation>Enregistrer	Ctrl+S</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>Enregistrer...</translation>
    </message>
    <message>
        <source>Sensitivity</source>
        <translation>Sensibilité</translation>
    </message>
    <message>
        <source>Show the TRVA graph viewer</source>
        <translation>Afficher la visionneuse de graphes TRVA</translation>
    </message>
    <message>
        <source>Shutter</source>
        <translation>Obturateur</translation>
    </message>
    <message>
        <source>Stay on &amp;Top</source>
        <translation>&amp;Toujours au premier plan</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>Trigger</source>
        <translation>Déclenchement</translation>
    </message>
    <message>
        <source>Variable</source>
        <translation>Variable</translation>
    </message>
    <message>
        <source>Viewer Open</source>
        <translation>Ouvrir la visionneuse</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>Zoom Scale</source>
        <translation>Facteur de zoom</translation>
    </message>
</context>
<context>
    <name>QDialog</name>
    <message>
        <source>AVI Option (AVI %1.%2)</source>
        <translation>Option AVI (AVI %1.%2)</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ANNULER</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>Codec</translation>
    </message>
    <message>
        <source>Compressor:</source>
        <translation>Compresseur :</translation>
    </message>
    <message>
        <source>Configure</source>
        <translation>Configurer</translation>
    </message>
    <message>
        <source>FFV%1</source>
        <translation>FFV%1</translation>
    </message>
    <message>
        <source>Huffyuv</source>
        <translation>Huffyuv</translation>
    </message>
    <message>
        <source>MPEG-%1 Part %2</source>
        <translation>MPEG-%1 partie %2</translation>
    </message>
    <message>
        <source>Motion JPEG</source>
        <translation>Motion JPEG</translation>
    </message>
    <message>
        <source>No compress</source>
        <translation>Sans compression</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualité</translation>
    </message>
    <message>
        <source>Video Compression</source>
        <translation>Compression vidéo</translation>
    </message>
</context>
<context>
    <name>QtProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>TRVA Downloading</source>
        <translation>Téléchargement TRVA</translation>
    </message>
</context>
<context>
    <name>TrvaGraphSetupDlg</name>
    <message>
        <source>Analog</source>
        <translation>Analog</translation>
    </message>
    <message>
        <source>Auto Scaling</source>
        <translation>Auto Scaling</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Center</source>
        <translation>Center</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Conversion factor</source>
        <translation>Conversion factor</translation>
    </message>
    <message>
        <source>Current Bar</source>
        <translation>Current Bar</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Digital</source>
        <translation>Digital</translation>
    </message>
    <message>
        <source>Graph Setup (Window No. %1)</source>
        <translation>Graph Setup (Window No. %1)</translation>
    </message>
    <message>
        <source>Intercept</source>
        <translation>Intercept</translation>
    </message>
    <message>
        <source>Legends</source>
        <translation>Legends</translation>
    </message>
    <message>
        <source>Line Style</source>
        <translation>Line Style</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>On/Off</source>
        <translation>On/Off</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Sloap</source>
        <translation>Sloap</translation>
    </message>
    <message>
        <source>T</source>
        <translation>T</translation>
    </message>
    <message>
        <source>T Axis Max</source>
        <translation>T Axis Max</translation>
    </message>
    <message>
        <source>T Axis Min</source>
        <translation>T Axis Min</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Y Axis Max</source>
        <translation>Y Axis Max</translation>
    </message>
    <message>
        <source>Y Axis Min</source>
        <translation>Y Axis Min</translation>
    </message>
    <message>
        <source>Y Current</source>
        <translation>Y Current</translation>
    </message>
    <message>
        <source>Y-Unit</source>
        <translation>Y-Unit</translation>
    </message>
    <message>
        <source>frame</source>
        <translation>frame</translation>
    </message>
    <message>
        <source>micro-sec</source>
        <translation>micro-sec</translation>
    </message>
    <message>
        <source>msec</source>
        <translation>msec</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>sec</translation>
    </message>
</context>
<context>
    <name>UnitConvertDlg</name>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>User</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Y   =   A(Slope)X   +    B (Intercept)</source>
        <translation>Y   =   A(Pente)X   +    B (Ordonnée à l&apos;origine)</translation>
    </message>
    <message>
        <source>Y  Unit</source>
        <translation>Unité  Y</translation>
    </message>
    <message>
        <source>Y Unit</source>
        <translation>Unité Y</translation>
    </message>
    <message>
        <source>[V]</source>
        <translation>[V]</translation>
    </message>
    <message>
        <source>[mV]</source>
        <translation>[mV]</translation>
    </message>
    <message>
        <source>user%1</source>
        <translation>utilisateur%1</translation>
    </message>
</context>
</TS>
